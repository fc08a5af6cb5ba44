#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace ember {

class Ref;

// Registry from type names to creators. Registrations come from static
// initialisers in other files, so the instance is made on first use.
class ObjectFactory {
public:
    // A creator answers a new object (autoreleased, as create does) or null.
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    struct TypeRecord {
        TypeRecord() = default;
        // Registers a copy of itself; a name already registered keeps its
        // first record.
        TypeRecord(const std::string& name, Instance creator);
        TypeRecord(const std::string& name, const InstanceFunc& creatorCallback);

        std::string typeName;
        Instance creator = nullptr;
        InstanceFunc creatorCallback;
    };

    // Null only when the first allocation failed.
    static ObjectFactory* getInstance();

    virtual ~ObjectFactory() = default;

    // Ignored when the name is empty or already present.
    void registerType(const TypeRecord& record);
    bool hasType(const std::string& name) const;
    // A new object of that type, or null for an unknown name or a record
    // without a creator.
    Ref* createObject(const std::string& name) const;

private:
    ObjectFactory() = default;

    std::unordered_map<std::string, TypeRecord> types_;
};

} // namespace ember
