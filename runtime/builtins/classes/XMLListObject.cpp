// runtime/builtins/classes/XMLListObject.cpp: the XMLList object, its
// items and target, and its property operations by E4X rules.
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XmlValues.h"

#include "gen/builtin/XML.h"
#include "gen/builtin/XMLList.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLListClass.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/classes/XmlNames.h"
#include "runtime/builtins/xml/E4XElementNode.h"
#include "runtime/builtins/xml/E4XSerialiser.h"
#include "runtime/builtins/xml/E4XValueNode.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

#include <unordered_set>

namespace tvmplus {

namespace {

// The position of child among parent's children, or -1.
int32_t positionOf(const E4XNode* parent, const E4XNode* child)
{
    for (uint32_t k = 0, n = parent->childCount(); k < n; ++k)
        if (parent->getChildAt(k) == child)
            return int32_t(k);
    return -1;
}

} // namespace

// --- Construction -----------------------------------------------------------------

XMLListObject::XMLListObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
    , m_items(VHgc::GC::getGC(this), 0)
{
    m_constructed = true;
    // A query that came too early was answered with nothing: the listener
    // hears of the buffers now, then of the object itself.
    if (m_lateReport) {
        m_lateReport = false;
        if (VHgc::MemoryListener* listener = VHgc::GC::getGC(this)->memoryListener()) {
            listener->reportListResized(&m_items);
            listener->reportObjectType(this, reinterpret_cast<uintptr_t>(vtable));
        }
    }
}

XMLListObject::~XMLListObject()
{
    if (destructorMayTouchOthers(this))
        m_items.destroy();
    else
        m_items.abandon();
    releaseAtomOfDying(this, &m_targetObject);
    releaseFieldOfDying(this, &m_targetName);
    if (m_targetFlags & Multiname::kNamespaceSet)
        m_targetNamespace = nullptr;
    else
        releaseFieldOfDying(this, reinterpret_cast<Namespace**>(&m_targetNamespace));
    m_targetFlags = 0;
}

bool XMLListObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceAtom(m_targetObject);
    gc->traceObjectPointer(m_targetName);
    gc->traceObjectPointer(m_targetNamespace);
    m_items.gcTrace(gc);
    return false;
}

XMLListObject* XMLListObject::create(XMLListClass* cls, Atom targetObject, const Multiname* targetProperty)
{
    VTable* ivtable = cls->ivtable();
    const uint32_t size = ivtable->traits()->totalSize();
    const size_t extra = size > sizeof(XMLListObject) ? size - sizeof(XMLListObject) : 0;
    ScriptObject* prototype = cls->prototypePtr();
    auto* list = new (cls->core()->gc(), kObjectFlags, extra) XMLListObject(ivtable, prototype);
    TvmCore::atomWriteBarrier(list->gc(), list, &list->m_targetObject, targetObject);
    list->setTargetProperty(targetProperty);
    return list;
}

XMLListClass* XMLListObject::xmlListClass() const
{
    return builtinlib::XMLList_class<XMLListClass>(toplevel());
}

XMLClass* XMLListObject::xmlClass() const
{
    return builtinlib::XML_class<XMLClass>(toplevel());
}

XMLListObject* XMLListObject::newList(Atom target, const Multiname* property)
{
    return create(xmlListClass(), target, property);
}

// --- Target -----------------------------------------------------------------------------

void XMLListObject::setTargetProperty(const Multiname* name)
{
    VHgc::GC* collector = gc();
    const Multiname none;
    const Multiname& from = name ? *name : none;
    storeCountedField(collector, this, &m_targetName, from.name());
    // A namespace is a counted reference, a set a plain one: the old field
    // is cleared in its own way first.
    if (m_targetFlags & Multiname::kNamespaceSet)
        m_targetNamespace = nullptr;
    else
        releaseCountedField(reinterpret_cast<Namespace**>(&m_targetNamespace));
    m_targetFlags = 0;
    if (from.isNamespaceSet())
        storeField(collector, this, &m_targetNamespace, static_cast<void*>(from.namespaceSet()));
    else
        storeCountedField(
            collector, this, reinterpret_cast<Namespace**>(&m_targetNamespace), from.singleNamespace());
    // A name without flags would read as none: an any-name keeps one flag.
    m_targetFlags = name ? (from.flags() ? from.flags() : uint32_t(Multiname::kQualified)) : 0;
}

bool XMLListObject::targetProperty(Multiname& out) const
{
    if (!m_targetName && !m_targetNamespace && !m_targetFlags)
        return false;
    out = Multiname();
    out.setName(m_targetName);
    if (m_targetFlags & Multiname::kNamespaceSet)
        out.setNamespaceSet(static_cast<NamespaceSet*>(m_targetNamespace));
    else
        out.setNamespace(static_cast<Namespace*>(m_targetNamespace));
    out.setFlags(m_targetFlags);
    return true;
}

void XMLListObject::fixTargetObject()
{
    if (!m_targetPending || numItems() == 0)
        return;
    TvmCore* core = this->core();
    E4XNode* n = getNodeAt(numItems() - 1);
    if (E4XNode* p = n->parent()) {
        if (XMLObject* target = asXml(core, m_targetObject); target && target->node() != p)
            TvmCore::atomWriteBarrier(gc(), this, &m_targetObject, target->wrap(p)->toAtom());
    } else {
        TvmCore::atomWriteBarrier(gc(), this, &m_targetObject, kNullObjectAtom);
    }
    if (n->getKind() != kE4XProcessingInstruction) {
        Multiname name;
        if (n->getName(name, toplevel()->publicNamespace()))
            setTargetProperty(&name);
    }
    m_targetPending = false;
}

ScriptObject* XMLListObject::resolveValue()
{
    if (numItems() > 0)
        return this;
    TvmCore* core = this->core();
    // Resolution recurses along target lists.
    core->stackCheck(nullptr);
    fixTargetObject();
    Multiname property;
    if (atomIsNullOrUndefined(m_targetObject) || !targetProperty(property) || property.isAttribute()
        || property.isAnyName())
        return nullptr;
    ScriptObject* base = nullptr;
    if (XMLObject* x = asXml(core, m_targetObject))
        base = x;
    else if (XMLListObject* l = asList(core, m_targetObject))
        base = l->resolveValue();
    if (!base)
        return nullptr;
    XMLObject* baseXml = asXml(core, base->toAtom());
    XMLListObject* baseList = baseXml ? nullptr : static_cast<XMLListObject*>(base);
    XMLListObject* target = baseXml ? baseXml->getE4X(property) : baseList->getE4X(property);
    if (target->numItems() > 0)
        return target;
    if (baseList && baseList->numItems() >= 2)
        toplevel()->throwTypeError(errors::kError1089);
    const Atom empty = core->emptyString()->toAtom();
    if (baseXml) {
        baseXml->putE4X(property, empty);
        return baseXml->getE4X(property);
    }
    baseList->putE4X(property, empty);
    return baseList->getE4X(property);
}

// --- Items --------------------------------------------------------------------------------

void XMLListObject::append(Atom value)
{
    TvmCore* core = this->core();
    if (XMLListObject* v = asList(core, value)) {
        v->fixTargetObject();
        TvmCore::atomWriteBarrier(gc(), this, &m_targetObject, v->m_targetObject);
        if (v != this) {
            Multiname property;
            setTargetProperty(v->targetProperty(property) ? &property : nullptr);
        }
        m_targetPending = false;
        const uint32_t n = v->numItems();
        m_items.ensureCapacity(n);
        for (uint32_t i = 0; i < n; ++i)
            m_items.add(v->m_items.get(i));
        return;
    }
    if (asXml(core, value)) {
        m_items.add(value);
        m_targetPending = true;
    }
}

void XMLListObject::appendEntries(const XMLListObject* list)
{
    const uint32_t n = list->numItems();
    m_items.ensureCapacity(n);
    for (uint32_t i = 0; i < n; ++i)
        m_items.add(list->m_items.get(i));
}

void XMLListObject::appendNode(E4XNode* node)
{
    m_items.add(bareEntry(node));
    m_targetPending = true;
}

XMLObject* XMLListObject::getItem(uint32_t index)
{
    if (index >= numItems())
        return nullptr;
    const Atom entry = m_items.get(index);
    if (!isBareNode(entry))
        return atomPointer<XMLObject>(entry);
    XMLObject* x = XMLObject::create(xmlClass(), bareNode(entry));
    m_items.set(index, x->toAtom());
    return x;
}

Namespace* XMLListObject::publicNamespaceOfItem(uint32_t index) const
{
    const Atom entry = m_items.get(index);
    return isBareNode(entry) ? xmlClass()->toplevel()->publicNamespace()
                             : atomPointer<XMLObject>(entry)->publicNamespace();
}

E4XNode* XMLListObject::getNodeAt(uint32_t index) const
{
    if (index >= numItems())
        return nullptr;
    const Atom entry = m_items.get(index);
    return isBareNode(entry) ? bareNode(entry) : atomPointer<XMLObject>(entry)->node();
}

void XMLListObject::removeItemAt(uint32_t index)
{
    if (index < numItems())
        m_items.removeAt(index);
}

XMLListObject* XMLListObject::deepCopy()
{
    fixTargetObject();
    Multiname property;
    XMLListObject* copy = newList(m_targetObject, targetProperty(property) ? &property : nullptr);
    copy->m_items.ensureCapacity(numItems());
    for (uint32_t i = 0; i < numItems(); ++i)
        copy->m_items.add(getItem(i)->deepCopyObject()->toAtom());
    copy->m_targetPending = false;
    return copy;
}

bool XMLListObject::equals(Atom value)
{
    TvmCore* core = this->core();
    const uint32_t n = numItems();
    if (value == kUndefinedAtom && n == 0)
        return true;
    if (XMLListObject* other = asList(core, value)) {
        if (other->numItems() != n)
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            if (m_items.get(i) == other->m_items.get(i))
                continue;
            if (core->equals(getItem(i)->toAtom(), other->getItem(i)->toAtom()) != kTrueAtom)
                return false;
        }
        return true;
    }
    return n == 1 && core->equals(getItem(0)->toAtom(), value) == kTrueAtom;
}

void XMLListObject::writeXMLString(TextWriter& writer)
{
    E4XSerialiser serialiser(xmlClass(), toplevel()->publicNamespace());
    for (uint32_t i = 0; i < numItems(); ++i) {
        if (i > 0)
            writer.write("\n");
        RCList<Namespace*> ancestors(core()->gc(), E4XSerialiser::kListCapacity);
        serialiser.writeMarkup(writer, getNodeAt(i), ancestors, 0, true);
    }
}

// --- Object protocol ------------------------------------------------------------------

uint64_t XMLListObject::memorySize() const
{
    if (!m_constructed) {
        m_lateReport = true;
        return 0;
    }
    const uint64_t own = ScriptObject::memorySize() + uint64_t(m_items.capacity()) * sizeof(Atom);
    if (!VHgc::asksDeepSizes(VHgc::GC::getGC(this)->memoryListener()))
        return own;
    // Each tree an item lies in counts once; an XML object over a tree
    // already counted adds only itself.
    uint64_t trees = 0;
    std::unordered_set<const E4XNode*> roots;
    for (uint32_t i = 0, n = numItems(); i < n; ++i) {
        const Atom entry = m_items.get(i);
        const XMLObject* object = isBareNode(entry) ? nullptr : atomPointer<XMLObject>(entry);
        const E4XNode* root = getNodeAt(i);
        if (!root)
            continue;
        while (root->parent())
            root = root->parent();
        if (roots.insert(root).second)
            trees += object ? object->memorySize() : root->memorySize();
        else if (object)
            trees += object->ScriptObject::memorySize();
    }
    return own + trees;
}

void XMLListObject::visitOwnedBuffers(OwnedBufferVisitor& visitor) const
{
    if (!m_constructed) {
        m_lateReport = true;
        return;
    }
    visitor.visit(&m_items, m_items.capacity() * sizeof(Atom));
    ScriptObject::visitOwnedBuffers(visitor);
}

Atom XMLListObject::getAtomProperty(Atom name)
{
    Multiname m;
    toplevel()->toXmlName(name, m);
    uint32_t index;
    if (isXmlIndexName(m, index))
        return getUintProperty(index);
    return getE4X(m)->toAtom();
}

void XMLListObject::setAtomProperty(Atom name, Atom value)
{
    Multiname m;
    toplevel()->toXmlName(name, m);
    putE4X(m, value);
}

bool XMLListObject::deleteAtomProperty(Atom name)
{
    Multiname m;
    toplevel()->toXmlName(name, m);
    return deleteE4X(m);
}

bool XMLListObject::hasAtomProperty(Atom name)
{
    Multiname m;
    toplevel()->toXmlName(name, m);
    return hasE4X(m);
}

Atom XMLListObject::getMultinameProperty(const Multiname* name)
{
    Multiname m;
    toplevel()->qualifyForXml(*name, m);
    uint32_t index;
    if (isXmlIndexName(m, index))
        return getUintProperty(index);
    return getE4X(m)->toAtom();
}

void XMLListObject::setMultinameProperty(const Multiname* name, Atom value)
{
    Multiname m;
    toplevel()->qualifyForXml(*name, m);
    putE4X(m, value);
}

bool XMLListObject::deleteMultinameProperty(const Multiname* name)
{
    Multiname m;
    toplevel()->qualifyForXml(*name, m);
    return deleteE4X(m);
}

bool XMLListObject::hasMultinameProperty(const Multiname* name)
{
    Multiname m;
    toplevel()->qualifyForXml(*name, m);
    return hasE4X(m);
}

Atom XMLListObject::getUintProperty(uint32_t index)
{
    XMLObject* item = getItem(index);
    return item ? item->toAtom() : kUndefinedAtom;
}

void XMLListObject::setUintProperty(uint32_t index, Atom value)
{
    putByIndex(index, value);
}

bool XMLListObject::deleteUintProperty(uint32_t index)
{
    return deleteByIndex(index);
}

bool XMLListObject::hasUintProperty(uint32_t index)
{
    return index < numItems();
}

Atom XMLListObject::defaultValue()
{
    return toString()->toAtom();
}

String* XMLListObject::defaultStringValue()
{
    return toString();
}

int32_t XMLListObject::nextNameIndex(int32_t index)
{
    return index >= 0 && uint32_t(index) < numItems() ? index + 1 : 0;
}

Atom XMLListObject::nextName(int32_t index)
{
    if (index <= 0 || uint32_t(index) > numItems())
        return kNullObjectAtom;
    return core()->internInt(index - 1)->toAtom();
}

Atom XMLListObject::nextValue(int32_t index)
{
    if (index <= 0 || uint32_t(index) > numItems())
        return kUndefinedAtom;
    return getItem(uint32_t(index - 1))->toAtom();
}

Atom XMLListObject::getDescendants(const Multiname* name)
{
    Multiname m;
    toplevel()->qualifyForXml(*name, m);
    return descendantsE4X(m)->toAtom();
}

Atom XMLListObject::callProperty(const Multiname* name, int32_t argc, Atom* argv)
{
    ScriptObject* proto = getDelegate();
    Atom f = proto ? proto->getMultinameProperty(name) : kUndefinedAtom;
    if (f == kUndefinedAtom) {
        f = getMultinameProperty(name);
        XMLListObject* list = asList(core(), f);
        if (list && list->numItems() == 0 && numItems() == 1)
            return getItem(0)->callProperty(name, argc, argv);
    }
    if (!atomIsObject(f) || atomIsNull(f))
        toplevel()->throwTypeError1(errors::kError1006, core()->constant(ConstantString::value));
    argv[0] = toAtom();
    return atomPointer<ScriptObject>(f)->call(argc, argv);
}

// --- E4X operations ---------------------------------------------------------------------

// Each element's matches are gathered straight into the result, with no
// list (nor object for a bare item) per element. The result's target ends
// as appending each element's own result would leave it: the last element
// that matched, and the name of its last match (the query's name for a
// processing instruction or an unnamed node).
XMLListObject* XMLListObject::getE4X(const Multiname& name)
{
    XMLListObject* list = newList(toAtom(), &name);
    uint32_t lastMatched = 0;
    bool matched = false;
    for (uint32_t i = 0; i < numItems(); ++i) {
        const E4XNode* node = getNodeAt(i);
        if (node->getKind() != kE4XElement)
            continue;
        const uint32_t before = list->numItems();
        XMLObject::appendMatches(node, name, publicNamespaceOfItem(i), list);
        if (list->numItems() > before) {
            lastMatched = i;
            matched = true;
        }
    }
    if (matched) {
        XMLObject* item = getItem(lastMatched);
        E4XNode* last = list->getNodeAt(list->numItems() - 1);
        Atom target = kNullObjectAtom;
        if (E4XNode* parent = last->parent())
            target = parent == item->node() ? item->toAtom() : item->wrap(parent)->toAtom();
        TvmCore::atomWriteBarrier(gc(), list, &list->m_targetObject, target);
        Multiname lastName;
        if (last->getKind() != kE4XProcessingInstruction
            && last->getName(lastName, list->toplevel()->publicNamespace()))
            list->setTargetProperty(&lastName);
    }
    list->m_targetPending = false;
    return list;
}

bool XMLListObject::hasE4X(const Multiname& name)
{
    uint32_t index;
    if (isXmlIndexName(name, index))
        return index < numItems();
    for (uint32_t i = 0; i < numItems(); ++i)
        if (getNodeAt(i)->getKind() == kE4XElement && getItem(i)->hasE4X(name))
            return true;
    return false;
}

bool XMLListObject::deleteE4X(const Multiname& name)
{
    uint32_t index;
    if (isXmlIndexName(name, index))
        return deleteByIndex(index);
    for (uint32_t i = 0; i < numItems(); ++i)
        if (getNodeAt(i)->getKind() == kE4XElement)
            getItem(i)->deleteE4X(name);
    return true;
}

// Gathered straight into the result like getE4X. Appending each element's
// own result would leave no target object and, as the target property,
// the name of the last match (none for a processing instruction or an
// unnamed node).
XMLListObject* XMLListObject::descendantsE4X(const Multiname& name)
{
    XMLListObject* list = newList(kNullObjectAtom, nullptr);
    TvmCore* core = this->core();
    for (uint32_t i = 0; i < numItems(); ++i) {
        E4XNode* node = getNodeAt(i);
        if (node->getKind() != kE4XElement)
            continue;
        XMLObject::appendDescendants(core, node, name, publicNamespaceOfItem(i), list);
    }
    if (list->numItems() > 0) {
        const E4XNode* last = list->getNodeAt(list->numItems() - 1);
        Multiname lastName;
        const bool named = last->getKind() != kE4XProcessingInstruction
            && last->getName(lastName, list->toplevel()->publicNamespace());
        list->setTargetProperty(named ? &lastName : nullptr);
    }
    list->m_targetPending = false;
    return list;
}

void XMLListObject::putE4X(const Multiname& name, Atom value)
{
    uint32_t index;
    if (isXmlIndexName(name, index)) {
        putByIndex(index, value);
        return;
    }
    if (numItems() > 1)
        toplevel()->throwTypeError(errors::kError1089);
    if (numItems() == 0) {
        ScriptObject* r = resolveValue();
        if (!r)
            return;
        TvmCore* core = this->core();
        if (XMLObject* x = asXml(core, r->toAtom())) {
            if (x->node()->childCount() != 1)
                return;
        } else if (static_cast<XMLListObject*>(r)->numItems() != 1) {
            return;
        }
        append(r->toAtom());
    }
    if (XMLObject* item = getItem(0))
        item->putE4X(name, value);
}

void XMLListObject::putByIndex(uint32_t i, Atom value)
{
    TvmCore* core = this->core();
    Toplevel* toplevel = this->toplevel();
    Namespace* pub = toplevel->publicNamespace();
    fixTargetObject();

    // r: the XML value that receives new nodes (none without a target).
    XMLObject* r = nullptr;
    const bool hasTarget = !atomIsNullOrUndefined(m_targetObject);
    if (hasTarget) {
        ScriptObject* resolved = nullptr;
        if (XMLObject* x = asXml(core, m_targetObject))
            resolved = x;
        else if (XMLListObject* l = asList(core, m_targetObject))
            resolved = l->resolveValue();
        if (!resolved)
            return;
        if (XMLListObject* l = asList(core, resolved->toAtom())) {
            if (i >= numItems() && l->numItems() != 1)
                return;
            r = l->getItem(0);
        } else {
            r = static_cast<XMLObject*>(resolved);
        }
    }

    Multiname property;
    const bool hasProperty = targetProperty(property);
    XMLObject* vx = asXml(core, value);
    XMLListObject* vl = asList(core, value);

    if (i >= numItems()) {
        if (r && r->node()->getKind() != kE4XElement)
            return;
        E4XNode* parentNode = r ? r->node() : nullptr;
        E4XNode* y;
        VHgc::GC* collector = core->gc();
        if (hasProperty && property.isAttribute()) {
            // An attribute without an element to hold it changes nothing.
            if (!r || r->getE4X(property)->numItems() > 0)
                return;
            y = E4XValueNode::create(collector, kE4XAttribute, parentNode, core->emptyString());
            y->setNameFromMultiname(core, &property);
            r->notifyNodeChange("attributeAdded",
                property.name() ? property.name()->toAtom() : kUndefinedAtom, kUndefinedAtom);
        } else if (!hasProperty || property.isAnyName()
            || (vx && (vx->kind() == kE4XAttribute || vx->kind() == kE4XText))) {
            y = E4XValueNode::create(collector, kE4XText, parentNode, core->emptyString());
        } else {
            y = E4XElementNode::create(collector, parentNode);
            y->setNameFromMultiname(core, &property);
        }
        if (y->getKind() != kE4XAttribute && parentNode) {
            uint32_t j = parentNode->childCount();
            if (numItems() > 0 && j > 0) {
                // After the last item among the parent's children; after
                // the last child when it is not among them.
                const E4XNode* last = getNodeAt(numItems() - 1);
                uint32_t k = 0;
                while (k < j - 1 && parentNode->getChildAt(k) != last)
                    ++k;
                j = k + 1;
            } else if (numItems() > 0) {
                j = 0;
            }
            parentNode->insertChildAt(j, y);
            Multiname name;
            if (vx && vx->getName(name))
                y->setNameFromMultiname(core, &name);
            else if (vl && vl->targetProperty(name) && name.name())
                y->setNameFromMultiname(core, &name);
        }
        appendNode(y);
        i = numItems() - 1;
    }

    if ((!vx && !vl) || (vx && isTextOrAttribute(vx->node()))
        || (vl && vl->numItems() == 1 && isTextOrAttribute(vl->getNodeAt(0)))) {
        value = core->atomToString(value)->toAtom();
        vx = nullptr;
        vl = nullptr;
    }

    E4XNode* n = getNodeAt(i);
    if (n->getKind() == kE4XAttribute) {
        XMLObject* parent = getItem(i)->parentObject();
        if (!parent)
            return;
        Multiname name;
        n->getName(name, pub);
        parent->putE4X(name, value);
        XMLListObject* found = parent->getE4X(name);
        if (found->numItems() > 0 && i < numItems())
            m_items.set(i, found->getItem(0)->toAtom());
        return;
    }
    if (vl) {
        XMLListObject* c = newList(kNullObjectAtom, nullptr);
        c->m_items.addAll(vl->m_items);
        E4XNode* p = n->parent();
        if (p) {
            const int32_t q = positionOf(p, n);
            if (q >= 0) {
                XMLObject::replaceValue(toplevel, p, uint32_t(q), c->toAtom(), kUndefinedAtom);
                for (uint32_t j = 0; j < c->numItems() && uint32_t(q) + j < p->childCount(); ++j)
                    c->m_items.set(j, bareEntry(p->getChildAt(uint32_t(q) + j)));
            }
        }
        if (i < numItems())
            m_items.spliceFrom(i, c->numItems(), 1, c->m_items, 0);
        if (p && XMLObject::hasNotificationInChain(p)) {
            XMLObject* owner = XMLObject::create(xmlClass(), p);
            for (uint32_t j = 0; j < c->numItems(); ++j) {
                E4XNode* itemNode = c->getNodeAt(j);
                if (itemNode->parent() != p)
                    continue;
                if (j > 0)
                    owner->notifyChildChange("nodeAdded", c->getItem(j)->toAtom(), nullptr);
                else if (itemNode != n)
                    owner->notifyChildChange("nodeChanged", c->getItem(j)->toAtom(), n);
            }
        }
        return;
    }
    if (!vx && n->getKind() == kE4XElement) {
        getItem(i)->putE4X(Multiname(), value);
        return;
    }
    if (E4XNode* p = n->parent()) {
        const int32_t q = positionOf(p, n);
        if (q >= 0) {
            XMLObject::replaceValue(toplevel, p, uint32_t(q), value, kUndefinedAtom);
            // A notification function may have changed p meanwhile.
            if (E4XNode* child = p->getChildAt(uint32_t(q))) {
                XMLObject* owner = XMLObject::create(xmlClass(), p);
                vx = owner->wrap(child);
                value = vx->toAtom();
                if (XMLObject::hasNotificationInChain(p))
                    owner->notifyChildChange("nodeAdded", value, nullptr);
            }
        }
    }
    const Atom entry = vx ? value : xmlClass()->toXML(value)->toAtom();
    if (i < numItems())
        m_items.set(i, entry);
}

bool XMLListObject::deleteByIndex(uint32_t index)
{
    if (index >= numItems())
        return true;
    XMLObject* x = getItem(index);
    if (XMLObject* parent = x->parentObject()) {
        if (x->kind() == kE4XAttribute) {
            Multiname name;
            x->getName(name);
            parent->deleteE4X(name);
        } else {
            const int32_t position = x->node()->childIndex();
            if (position >= 0) {
                E4XNode* removed = x->node();
                parent->node()->deleteChildAt(uint32_t(position));
                if (removed->getKind() == kE4XElement && XMLObject::hasNotificationInChain(parent->node()))
                    parent->notifyChildChange("nodeRemoved", parent->wrap(removed)->toAtom(), nullptr);
            }
        }
    }
    if (index < numItems())
        m_items.removeAt(index);
    return true;
}

} // namespace tvmplus
