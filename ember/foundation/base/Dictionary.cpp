/*
 * Keeps entries in a std::list to hold insertion order, with one hash index per key kind that maps
 * each key to its list node. List iterators stay valid across other insertions and erasures, so
 * the indexes never need rebuilding. The first accepted set fixes dictType_, and after that only
 * the matching index is used. Each stored object is retained on set and released when its entry is
 * replaced or removed, or when the dictionary is destroyed.
 */
#include "ember/foundation/base/Dictionary.h"

#include "ember/foundation/base/Array.h"
#include "ember/foundation/base/BoxedValue.h"
#include "ember/foundation/debug/Log.h"

#include <new>

namespace ember {

namespace {

DictionaryEntry makeEntry(Ref* object, const std::string& key) {
    DictionaryEntry entry;
    entry.strKey = key;
    entry.object = object;
    return entry;
}

DictionaryEntry makeEntry(Ref* object, intptr_t key) {
    DictionaryEntry entry;
    entry.intKey = key;
    entry.object = object;
    return entry;
}

} // namespace

__Dictionary::~__Dictionary() {
    removeAllObjects();
}

__Dictionary* __Dictionary::create() {
    auto* dictionary = new (std::nothrow) __Dictionary();
    if (!dictionary) return nullptr;
    dictionary->autorelease();
    return dictionary;
}

template <typename Key, typename Index>
void __Dictionary::setEntry(Ref* object, const Key& key, Index& index, DictType type) {
    // Checked before the type is fixed, so a null object never decides the key kind.
    if (!object) return;
    if (dictType_ == DictType::UNDEFINED) dictType_ = type;
    if (dictType_ != type) {
        ember::log("__Dictionary: a key of the other kind is ignored");
        return;
    }
    auto found = index.find(key);
    // Setting the same object under the same key does nothing, which avoids a second retain.
    if (found != index.end() && found->second->object == object) return;

    object->retain();
    // A replacement is appended rather than written in place, which moves the key to the end: with
    // keys a, b, c, a new object under b leaves the order a, c, b.
    entries_.push_back(makeEntry(object, key));
    if (found == index.end()) {
        index.emplace(key, std::prev(entries_.end()));
        return;
    }
    // The old object goes only after the new entry is in place, in case its
    // destructor looks at this dictionary.
    Ref* old = found->second->object;
    entries_.erase(found->second);
    found->second = std::prev(entries_.end());
    old->release();
}

void __Dictionary::setObject(Ref* object, const std::string& key) {
    setEntry(object, key, strIndex_, DictType::STRING_KEY);
}

void __Dictionary::setObject(Ref* object, intptr_t key) {
    setEntry(object, key, intIndex_, DictType::INT_KEY);
}

Ref* __Dictionary::objectForKey(const std::string& key) const {
    auto found = strIndex_.find(key);
    return found == strIndex_.end() ? nullptr : found->second->object;
}

Ref* __Dictionary::objectForKey(intptr_t key) const {
    auto found = intIndex_.find(key);
    return found == intIndex_.end() ? nullptr : found->second->object;
}

__Array* __Dictionary::allKeys() const {
    if (entries_.empty()) return nullptr;
    __Array* keys = __Array::createWithCapacity(static_cast<int64_t>(entries_.size()));
    if (!keys) return nullptr;
    for (const DictionaryEntry& entry : entries_) {
        Ref* key = dictType_ == DictType::STRING_KEY
                       ? static_cast<Ref*>(new __String(entry.strKey))
                       : static_cast<Ref*>(new __Integer(static_cast<int>(entry.intKey)));
        keys->addObject(key);
        // Drops the reference from new, leaving the array's retain as the only one.
        key->release();
    }
    return keys;
}

void __Dictionary::eraseEntry(EntryList::iterator entry) {
    if (dictType_ == DictType::STRING_KEY) {
        // The index entry is erased by key while the entry is still intact; the object is released
        // last, so its destructor sees a consistent dictionary.
        strIndex_.erase(entry->strKey);
    } else {
        intIndex_.erase(entry->intKey);
    }
    Ref* object = entry->object;
    entries_.erase(entry);
    object->release();
}

void __Dictionary::removeObjectForElement(const DictionaryEntry* entry) {
    if (!entry) return;
    if (dictType_ == DictType::STRING_KEY) {
        auto found = strIndex_.find(entry->strKey);
        // The index must point at this very node, so a foreign entry with a matching key is left
        // alone; an UNDEFINED dictionary removes nothing.
        if (found != strIndex_.end() && &*found->second == entry) eraseEntry(found->second);
    } else if (dictType_ == DictType::INT_KEY) {
        auto found = intIndex_.find(entry->intKey);
        if (found != intIndex_.end() && &*found->second == entry) eraseEntry(found->second);
    }
}

bool __Dictionary::removeObjectForKey(const std::string& key) {
    auto found = strIndex_.find(key);
    // A text key on an integer-keyed dictionary finds nothing here, since this index stays empty.
    if (found == strIndex_.end()) return false;
    eraseEntry(found->second);
    return true;
}

bool __Dictionary::removeObjectForKey(intptr_t key) {
    auto found = intIndex_.find(key);
    if (found == intIndex_.end()) return false;
    eraseEntry(found->second);
    return true;
}

void __Dictionary::removeAllObjects() {
    // Emptied before any release, so destructors never see half a dictionary.
    EntryList entries;
    entries.swap(entries_);
    strIndex_.clear();
    intIndex_.clear();
    for (DictionaryEntry& entry : entries)
        entry.object->release();
}

__Dictionary* __Dictionary::clone() const {
    __Dictionary* copy = create();
    if (!copy) return nullptr;
    for (const DictionaryEntry& entry : entries_) {
        // A clone that comes back null is ignored by setObject; a source with no Clonable objects
        // gives a copy whose type is still UNDEFINED.
        auto* clonable = dynamic_cast<Clonable*>(entry.object);
        if (!clonable) continue;
        Ref* object = dynamic_cast<Ref*>(clonable->clone());
        if (dictType_ == DictType::STRING_KEY) {
            copy->setObject(object, entry.strKey);
        } else {
            copy->setObject(object, entry.intKey);
        }
    }
    return copy;
}

} // namespace ember
