#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

namespace ember {

class __Array;

// One key and its retained object. A text-keyed dictionary fills strKey (the
// whole key) and leaves intKey 0; an integer-keyed one fills intKey and leaves
// strKey empty.
struct DictionaryEntry {
    std::string strKey;
    intptr_t intKey = 0;
    Ref* object = nullptr;
};

// Reference-counted map from keys to retained objects that remembers
// insertion order. A dictionary takes one kind of key, fixed by its first
// set; sets with the other kind are ignored.
class __Dictionary : public Ref, public Clonable {
public:
    enum class DictType : int32_t { UNDEFINED = 0, STRING_KEY = 1, INT_KEY = 2 };

    using EntryList = std::list<DictionaryEntry>;
    using const_iterator = EntryList::const_iterator;

    ~__Dictionary() override;

    static __Dictionary* create();

    // Retains object. Setting a different object under a key already present
    // releases the old one and moves the key to the end of the order; setting
    // the same object again changes nothing. Null objects are ignored.
    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, intptr_t key);

    // Null when absent or when the dictionary holds the other kind of key.
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(intptr_t key) const;

    // Null when empty; else a new autoreleased array holding one key object
    // per entry in insertion order (__String or __Integer, the latter cut to
    // 32 bits), owned by the array alone.
    __Array* allKeys() const;

    // Unlinks the entry and releases its object. An entry that is not this
    // dictionary's is ignored.
    void removeObjectForElement(const DictionaryEntry* entry);
    bool removeObjectForKey(const std::string& key);
    bool removeObjectForKey(intptr_t key);
    // Releases every object in insertion order.
    void removeAllObjects();

    size_t count() const { return entries_.size(); }
    DictType getType() const { return dictType_; }

    // Entries in insertion order. The dictionary must not change while they
    // are walked.
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Sets clones of the Clonable objects under the same keys, in order;
    // other objects are skipped.
    __Dictionary* clone() const override;

private:
    __Dictionary() = default;

    template <typename Key, typename Index>
    void setEntry(Ref* object, const Key& key, Index& index, DictType type);
    void eraseEntry(EntryList::iterator entry);

    EntryList entries_;
    std::unordered_map<std::string, EntryList::iterator> strIndex_;
    std::unordered_map<intptr_t, EntryList::iterator> intIndex_;
    DictType dictType_ = DictType::UNDEFINED;
};

} // namespace ember
