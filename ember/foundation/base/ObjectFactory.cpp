/*
 * Keeps one process-wide table from type names to creator records and builds objects by name.
 * Constructing a TypeRecord with a name and a creator copies it into the table through
 * getInstance, so static records in other files register themselves. createObject later finds the
 * record and calls its plain function pointer in preference to its std::function.
 */
#include "ember/foundation/base/ObjectFactory.h"

#include <new>

namespace ember {

ObjectFactory::TypeRecord::TypeRecord(const std::string& name, Instance creatorFunction)
    : typeName(name), creator(creatorFunction) {
    // Registration is skipped when the factory could not be allocated.
    if (ObjectFactory* factory = ObjectFactory::getInstance()) factory->registerType(*this);
}

ObjectFactory::TypeRecord::TypeRecord(const std::string& name, const InstanceFunc& callback)
    : typeName(name), creatorCallback(callback) {
    if (ObjectFactory* factory = ObjectFactory::getInstance()) factory->registerType(*this);
}

ObjectFactory* ObjectFactory::getInstance() {
    // Function-local so registrations from any file's static initialisers
    // find it made; lives to the end of the process.
    static ObjectFactory* const instance = new (std::nothrow) ObjectFactory();
    return instance;
}

void ObjectFactory::registerType(const TypeRecord& record) {
    if (record.typeName.empty()) return;
    types_.emplace(record.typeName, record);
}

bool ObjectFactory::hasType(const std::string& name) const {
    return types_.count(name) != 0;
}

Ref* ObjectFactory::createObject(const std::string& name) const {
    auto it = types_.find(name);
    if (it == types_.end()) return nullptr;
    const TypeRecord& record = it->second;
    if (record.creator) return record.creator();
    if (record.creatorCallback) return record.creatorCallback();
    return nullptr;
}

} // namespace ember
