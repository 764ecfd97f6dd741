/* A program file that only carries (or lacks) a version resource. */
int main(void)
{
    return 0;
}
