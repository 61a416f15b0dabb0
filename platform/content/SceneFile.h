#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/SceneObject.h"

namespace platform {

class World;

// The objects of one scene or template file, read into inert template trees. The content
// system owns them; a scene load copies them into a live scene.
//
// File form (JSON):
//   { "objects": [ { "id": "door", "name": "Door", "tag": "Untagged", "layer": 0,
//                    "active": true, "position": [0,0,0], "rotation": [0,90,0] (Euler degrees),
//                    "scale": [1,1,1],
//                    "components": [ { "type": "BoxCollider", "enabled": true,
//                                      "fields": { "size": [1,2,1], "target": {"ref": "door"} } } ],
//                    "children": [ ... ] } ] }
// Object ids are texts or whole numbers, unique in the file; a reference field names one
// ("door", 3 or {"ref": "door"}). Every key is checked: an unknown one fails the read.
struct SceneDocument {
  std::string fileName;
  std::vector<std::unique_ptr<SceneObject>> roots;
};

struct SceneFileLimits {
  std::size_t maxBytes = 32u << 20;
  std::size_t maxObjects = 100000;
  int maxDepth = 48;  // nesting of children
};

// Reads a scene file through the component registry. Null, with an error naming the file and
// the JSON path ("Scenes/Main.json: /objects/3/components/1: unknown component type 'Foo'"),
// when anything in it is unknown or malformed.
std::shared_ptr<SceneDocument> ReadSceneFile(std::string_view text, std::string_view fileName, std::string& error,
                                             const SceneFileLimits& limits = {});
// A template file: the same form with exactly one root object.
std::unique_ptr<SceneObject> ReadTemplateFile(std::string_view text, std::string_view fileName, std::string& error,
                                              const SceneFileLimits& limits = {});

// Live copies of every root of the document, made inside a scene builder (SceneBuilder of
// World::LoadSceneAsync), so created and enabled run once the whole scene exists. References
// between any two objects of the file point at the copies.
std::vector<SceneObject*> InstantiateDocument(World& world, const SceneDocument& document);

// A live copy of a template at a pose; its internal references point into the copy.
SceneObject& InstantiateTemplate(World& world, const SceneObject& objectTemplate, Vec3 position, Quat rotation,
                                 SceneObject* parent = nullptr);

}  // namespace platform
