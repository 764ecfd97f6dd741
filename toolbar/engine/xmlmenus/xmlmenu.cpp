#include "toolbar/engine/xmlmenus/xmlmenu.h"

#include "network/repository/xmldom.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"

#include <functional>
#include <utility>
#include <vector>

using rt::ComPtr;
using toolbarlib::ITypedPropertyList;

namespace toolbarengine {

namespace {

bool SameName(const std::wstring& a, const wchar_t* b)
{
    return rt::WideSameText(a, b);
}

std::wstring MenuElementPath(toolbarlib::IDefinitionContext* context)
{
    rt::TBStr path;
    path.Attach(context->GetElementPath());
    return path.ToWString();
}

// Every message of the menu readers is an error.
bool Fail(toolbarlib::IDefinitionContext* context, const std::wstring& text)
{
    context->AddMessage(rt::TBStr(L"Error: " + text).Get());
    return false;
}

void Push(toolbarlib::IDefinitionContext* context, const std::wstring& name)
{
    context->PushElement(rt::TBStr(name).Get());
}

// The attributes of an element, made into a property list when first asked for: a list is
// costly to make, and a menu is listed far more often than its attributes are read. The list
// refuses a second name that differs only in case, so the first one is kept.
class TAttributes {
public:
    TAttributes() = default;
    // present: whether a list is handed out even when no pair is given.
    TAttributes(std::vector<std::pair<std::wstring, std::wstring>> pairs, bool present)
        : pairs_(std::move(pairs)), present_(present || !pairs_.empty())
    {
    }

    ComPtr<ITypedPropertyList> List()
    {
        if (!list_ && present_) {
            list_ = toolbarlib::NewPropertyList();
            for (const auto& [name, value] : pairs_)
                AddProperty(list_.Get(), name, rt::Variant(value));
            pairs_.clear();
        }
        return list_;
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> pairs_;
    bool present_ = false;
    ComPtr<ITypedPropertyList> list_;
};

// Hands each child with its name on the context's path to visit, popping the name after a child
// that succeeded; stops at the first that fails.
bool ForEachChild(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context,
                  const std::function<bool(IXMLDOMNode*, const std::wstring&)>& visit)
{
    for (const ComPtr<IXMLDOMNode>& child : XmlChildNodes(node)) {
        const std::wstring name = XmlNodeName(child.Get());
        Push(context, name);
        if (!visit(child.Get(), name))
            return false;
        context->PopElement();
    }
    return true;
}

bool TextContent(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context, std::wstring& text)
{
    text.clear();
    // First and next sibling rather than the child list: a menu has thousands of text elements.
    ComPtr<IXMLDOMNode> child, next;
    if (FAILED(node->get_firstChild(child.GetAddressOf())) || !child)
        return true;
    DOMNodeType type = NODE_INVALID;
    if (SUCCEEDED(child->get_nextSibling(next.GetAddressOf())) && !next &&
        SUCCEEDED(child->get_nodeType(&type)) && type == NODE_TEXT) {
        text = XmlNodeText(child.Get());
        return true;
    }
    return Fail(context, L"The \"" + XmlNodeName(node) +
                             L"\" node has at least one child node, but it's supposed to contain "
                             L"text only. Here is xml structure parsed so far: " +
                             MenuElementPath(context) + L".");
}

// ---- the bases ---------------------------------------------------------------------------------

// The pattern every Parse follows: the node must be there and carry the element's name, which
// stays on the context's path while the element's own rules run and is taken off after success.
template <typename... Entries>
class TGenericXmlMenuBase : public rt::TInterfacedObject<Entries...> {
public:
    bool Parse(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context) override
    {
        if (node == nullptr)
            return Fail(context, L"The expected XML element is \"" + std::wstring(ElementName()) +
                                     L"\", no element was received.  Here is xml structure "
                                     L"parsed so far: " +
                                     MenuElementPath(context) + L".");
        return ParseNamed(node, XmlNodeName(node), context);
    }

    // Parse for a node whose name the caller has read already.
    bool ParseNamed(IXMLDOMNode* node, const std::wstring& name,
                    toolbarlib::IDefinitionContext* context)
    {
        const wchar_t* expected = ElementName();
        Push(context, name);
        if (!SameName(name, expected))
            return Fail(context, L"The expected XML element is \"" + std::wstring(expected) +
                                     L"\", while \"" + name +
                                     L"\" was found within xml structure \"" +
                                     MenuElementPath(context) + L"\".");
        if (!ParseElement(node, context))
            return false;
        context->PopElement();
        return true;
    }

protected:
    virtual const wchar_t* ElementName() const = 0;
    virtual bool ParseElement(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context) = 0;
};

template <typename... Entries> class TXmlElementBase : public TGenericXmlMenuBase<Entries...> {
public:
    bool GetTextContent(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context,
                        std::wstring& text) override
    {
        return TextContent(node, context, text);
    }
};

template <typename Element, typename... Entries>
class TXmlElementListBase : public TGenericXmlMenuBase<Entries...> {
public:
    int Add(Element* element) override
    {
        Synchronize(true);
        elements_.emplace_back(element);
        const int index = static_cast<int>(elements_.size()) - 1;
        Synchronize(false);
        return index;
    }
    ComPtr<Element> GetElement(int index) override
    {
        Synchronize(true);
        ComPtr<Element> element;
        if (index >= 0 && index < static_cast<int>(elements_.size()))
            element = elements_[static_cast<size_t>(index)];
        Synchronize(false);
        return element;
    }
    int GetCount() override
    {
        Synchronize(true);
        const int count = static_cast<int>(elements_.size());
        Synchronize(false);
        return count;
    }
    void Clear() override
    {
        Synchronize(true);
        elements_.clear();
        Synchronize(false);
    }

protected:
    // Called before (entering) and after every list operation; the menus are read on one thread.
    virtual void Synchronize(bool /*entering*/) {}

    // Parses a new element of type T from the node and appends it when it parsed.
    template <typename T>
    bool AddParsed(IXMLDOMNode* node, const std::wstring& name,
                   toolbarlib::IDefinitionContext* context)
    {
        const ComPtr<T> element = rt::MakeComObject<T>();
        if (!element->ParseNamed(node, name, context))
            return false;
        Add(element.Get());
        return true;
    }

private:
    std::vector<ComPtr<Element>> elements_;
};

// Depth first over the services of a list (either collection): a service of that name, else
// the first hit below it.
template <typename List>
void FindServiceIn(List* list, const std::string& name, ComPtr<IService>& service)
{
    service.Reset();
    const int count = list != nullptr ? list->GetCount() : 0;
    for (int i = 0; i < count && !service; ++i) {
        ComPtr<IService> candidate;
        if (!rt::Supports(list->GetElement(i).Get(), candidate))
            continue;
        if (rt::SameText(candidate->GetName(), name))
            service = candidate;
        else
            candidate->FindService(name, service);
    }
}

// ---- the elements ------------------------------------------------------------------------------

class TSeparator final
    : public TXmlElementBase<IXmlMenuSeparator, IServiceCollectionElement, IItemCollectionElement> {
protected:
    const wchar_t* ElementName() const override { return L"separator"; }
    bool ParseElement(IXMLDOMNode*, toolbarlib::IDefinitionContext*) override { return true; }
};

class TItem final : public TXmlElementBase<IXmlMenuItem, IItemCollectionElement> {
public:
    ComPtr<ITypedPropertyList> GetAttributes() override { return attributes_.List(); }
    std::wstring GetCaption() override { return caption_; }
    void SetCaption(const std::wstring& value) override { caption_ = value; }
    std::wstring GetImg() override { return img_; }
    void SetImg(const std::wstring& value) override { img_ = value; }
    std::string GetValue() override { return rt::WideToAnsi(value_); }
    void SetValue(const std::wstring& value) override { value_ = value; }

protected:
    const wchar_t* ElementName() const override { return L"item"; }
    bool ParseElement(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context) override
    {
        attributes_ = TAttributes(XmlAttributes(node), false);
        bool img = false, caption = false, value = false;
        const bool parsed =
            ForEachChild(node, context, [&](IXMLDOMNode* child, const std::wstring& name) {
                if (SameName(name, L"img"))
                    return img = GetTextContent(child, context, img_);
                if (SameName(name, L"caption"))
                    return caption = GetTextContent(child, context, caption_);
                if (SameName(name, L"value"))
                    return value = GetTextContent(child, context, value_);
                return true;
            });
        if (!parsed)
            return false;
        if (img && caption && value)
            return true;
        return Fail(context, L"The <item> node requires the following child nodes : <img>, "
                             L"<caption>, <value>. They may contain an empty string but must be "
                             L"present. Here is xml structure parsed so far: \"" +
                                 MenuElementPath(context) + L"\".");
    }

private:
    TAttributes attributes_;
    std::wstring caption_, img_, value_;
};

class TService;

class TItemCollection final : public TXmlElementListBase<IItemCollectionElement, IItemCollection> {
protected:
    const wchar_t* ElementName() const override { return L"items"; }
    bool ParseElement(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context) override;
};

class TService final
    : public TXmlElementBase<IService, IServiceCollectionElement, IItemCollectionElement> {
public:
    std::string GetName() override { return name_; }
    void SetName(const std::string& value) override { name_ = value; }
    std::wstring GetCaption() override { return caption_; }
    void SetCaption(const std::wstring& value) override { caption_ = value; }
    std::wstring GetImg() override { return img_; }
    void SetImg(const std::wstring& value) override { img_ = value; }
    ComPtr<IItemCollection> GetItems() override { return items_; }
    ComPtr<ITypedPropertyList> GetAttributes() override { return attributes_.List(); }
    void FindService(const std::string& name, ComPtr<IService>& service) override
    {
        FindServiceIn(items_.Get(), name, service);
    }

protected:
    const wchar_t* ElementName() const override { return L"service"; }
    bool ParseElement(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context) override
    {
        std::vector<std::pair<std::wstring, std::wstring>> others;
        const auto attributes = XmlAttributes(node);
        for (const auto& [name, value] : attributes) {
            if (!SameName(name, L"name"))
                others.emplace_back(name, value);
            else if (!value.empty())
                name_ = rt::WideToAnsi(value);
        }
        if (name_.empty())
            return Fail(context, L"The \"name\" attribute was not found ans is mandatory for the "
                                 L"\"service\" element within xml structure \"" +
                                     MenuElementPath(context) + L"\".");
        // The list is there when the element has any attribute, its name included.
        attributes_ = TAttributes(std::move(others), !attributes.empty());
        bool items = false;
        const bool parsed =
            ForEachChild(node, context, [&](IXMLDOMNode* child, const std::wstring& name) {
                if (SameName(name, L"caption"))
                    return GetTextContent(child, context, caption_);
                if (SameName(name, L"img"))
                    return GetTextContent(child, context, img_);
                if (SameName(name, L"items")) {
                    const ComPtr<TItemCollection> list = rt::MakeComObject<TItemCollection>();
                    items_ = list;
                    return items = list->ParseNamed(child, name, context);
                }
                return true;
            });
        if (!parsed)
            return false;
        if (items)
            return true;
        return Fail(context, L"The <service> node requires the following child node : <items>. "
                             L"It may be empty but must be present. Here is xml structure parsed "
                             L"so far: \"" +
                                 MenuElementPath(context) + L"\".");
    }

private:
    std::string name_;
    std::wstring caption_, img_;
    ComPtr<IItemCollection> items_;
    TAttributes attributes_;
};

bool TItemCollection::ParseElement(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context)
{
    return ForEachChild(node, context, [&](IXMLDOMNode* child, const std::wstring& name) {
        if (SameName(name, L"item"))
            return AddParsed<TItem>(child, name, context);
        if (SameName(name, L"service"))
            return AddParsed<TService>(child, name, context);
        if (SameName(name, L"separator"))
            return AddParsed<TSeparator>(child, name, context);
        return true;
    });
}

class TServiceCollection final
    : public TXmlElementListBase<IServiceCollectionElement, IServiceCollection> {
public:
    void FindService(const std::string& name, ComPtr<IService>& service) override
    {
        FindServiceIn(static_cast<IServiceCollection*>(this), name, service);
    }
    ComPtr<ITypedPropertyList> GetAttributes() override { return attributes_.List(); }

protected:
    const wchar_t* ElementName() const override { return L"services"; }
    bool ParseElement(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context) override
    {
        attributes_ = TAttributes(XmlAttributes(node), false);
        return ForEachChild(node, context, [&](IXMLDOMNode* child, const std::wstring& name) {
            if (SameName(name, L"service"))
                return AddParsed<TService>(child, name, context);
            if (SameName(name, L"separator"))
                return AddParsed<TSeparator>(child, name, context);
            return true;
        });
    }

private:
    TAttributes attributes_;
};

class TGenericXmlMenuConfig final : public TGenericXmlMenuBase<IGenericXmlMenuConfig> {
public:
    ComPtr<IServiceCollection> GetServices() override { return services_; }

protected:
    const wchar_t* ElementName() const override { return L"#document"; }
    bool ParseElement(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context) override
    {
        bool parsed = false;
        for (const ComPtr<IXMLDOMNode>& child : XmlChildNodes(node)) {
            const std::wstring name = XmlNodeName(child.Get());
            if (!SameName(name, L"services"))
                continue;
            Push(context, name);
            const ComPtr<TServiceCollection> services = rt::MakeComObject<TServiceCollection>();
            services_ = services;
            parsed = services->ParseNamed(child.Get(), name, context);
            if (parsed)
                context->PopElement();
        }
        if (parsed)
            return true;
        return Fail(context, L"The expected XML element is \"services\", it was not found in the "
                             L"following xml structure: " +
                                 MenuElementPath(context) + L".");
    }

private:
    ComPtr<IServiceCollection> services_;
};

} // namespace

ComPtr<IGenericXmlMenuConfig> NewGenericXmlMenuConfig()
{
    return rt::MakeComObject<TGenericXmlMenuConfig>();
}

} // namespace toolbarengine
