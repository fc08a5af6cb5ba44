#pragma once

#include "ember/foundation/base/Ref.h"

#include <sys/types.h>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ember {

// A hash map from keys to retained objects; V is a pointer to a class derived
// from Ref (Map<std::string, SpriteFrame*>). Iteration follows the hash
// map's own order. Null objects are never stored.
template <class K, class V> class Map {
    using Storage = std::unordered_map<K, V>;

public:
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    Map() = default;
    explicit Map(ssize_t capacity) { reserve(capacity); }
    Map(const Map& other) : data_(other.data_) { retainAll(); }
    // Takes the other's objects without touching their counts.
    Map(Map&& other) noexcept : data_(std::move(other.data_)) { other.data_.clear(); }
    ~Map() { clear(); }

    Map& operator=(const Map& other) {
        if (this != &other) {
            Map copy(other);
            swap(copy);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            Map taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    iterator begin() { return data_.begin(); }
    iterator end() { return data_.end(); }
    const_iterator begin() const { return data_.begin(); }
    const_iterator end() const { return data_.end(); }
    const_iterator cbegin() const { return data_.cbegin(); }
    const_iterator cend() const { return data_.cend(); }

    void reserve(ssize_t capacity) {
        if (capacity > 0) data_.reserve(static_cast<size_t>(capacity));
    }
    float max_load_factor() const { return data_.max_load_factor(); }
    void max_load_factor(float factor) { data_.max_load_factor(factor); }
    size_t bucketCount() const { return data_.bucket_count(); }
    ssize_t size() const { return static_cast<ssize_t>(data_.size()); }
    bool empty() const { return data_.empty(); }

    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(data_.size());
        for (const auto& pair : data_)
            result.push_back(pair.first);
        return result;
    }
    // The keys under which object is stored.
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& pair : data_) {
            if (pair.second == object) result.push_back(pair.first);
        }
        return result;
    }

    // Null when the key is absent.
    V at(const K& key) const {
        auto found = data_.find(key);
        return found == data_.end() ? nullptr : found->second;
    }
    iterator find(const K& key) { return data_.find(key); }
    const_iterator find(const K& key) const { return data_.find(key); }
    bool contains(const K& key) const { return data_.find(key) != data_.end(); }

    // Replaces whatever was stored under key. The new object is retained
    // before the old one is released, so re-inserting the stored object keeps
    // it alive.
    void insert(const K& key, V object) {
        static_assert(std::is_convertible<V, const Ref*>::value, "Map holds Ref pointers");
        if (!object) return;
        object->retain();
        auto found = data_.find(key);
        if (found == data_.end()) {
            data_.emplace(key, object);
            return;
        }
        V old = found->second;
        found->second = object;
        old->release();
    }

    // Whether the key was present.
    bool erase(const K& key) {
        auto found = data_.find(key);
        if (found == data_.end()) return false;
        erase(found);
        return true;
    }
    // The entry after the erased one, so that it = map.erase(it) visits every
    // entry. The release may destroy the object, and its destructor may change
    // this map: while it runs, removals of the entry to return move on to the
    // entry that followed it, and that entry is looked up again afterwards.
    iterator erase(const_iterator position) {
        V object = position->second;
        iterator next = removeEntry(position);
        if (next == data_.end()) {
            object->release();
            return data_.end();
        }
        NextEntry watch(this, next->first);
        object->release();
        return watch.atEnd ? data_.end() : data_.find(watch.key);
    }
    void erase(const std::vector<K>& keys) {
        for (const K& key : keys)
            erase(key);
    }
    // Releases every object after the map is emptied.
    void clear() {
        for (NextEntry* watch = watches_; watch; watch = watch->outer)
            watch->atEnd = true;
        float factor = data_.max_load_factor();
        Storage removed;
        removed.swap(data_);
        data_.max_load_factor(factor);
        for (auto& pair : removed)
            pair.second->release();
    }

    void swap(Map& other) noexcept { data_.swap(other.data_); }

private:
    // The entry an erase will return, kept up to date while the erased
    // object's release runs. Erases nest when destructors erase.
    struct NextEntry {
        NextEntry(Map* owner, const K& next) : map(owner), key(next), outer(owner->watches_) {
            map->watches_ = this;
        }
        ~NextEntry() { map->watches_ = outer; }
        NextEntry(const NextEntry&) = delete;
        NextEntry& operator=(const NextEntry&) = delete;

        Map* map;
        K key;
        bool atEnd = false;
        NextEntry* outer;
    };

    iterator removeEntry(const_iterator position) {
        if (!watches_) return data_.erase(position);
        const K removed = position->first;
        iterator next = data_.erase(position);
        for (NextEntry* watch = watches_; watch; watch = watch->outer) {
            if (watch->atEnd || !(watch->key == removed)) continue;
            if (next == data_.end())
                watch->atEnd = true;
            else
                watch->key = next->first;
        }
        return next;
    }

    void retainAll() {
        for (auto& pair : data_)
            pair.second->retain();
    }

    Storage data_;
    NextEntry* watches_ = nullptr;
};

} // namespace ember
