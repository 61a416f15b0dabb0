/*
 * Turns JSON text into template objects and copies such objects into a world. Reading builds the
 * objects depth first, collecting ids and deferred references, and binds the references only once
 * every object exists, so a file may refer to an object further down. A failed read gives null and
 * one message, and the objects built so far are dropped. InstantiateDocument works in the same
 * spirit: it copies objects and components, then redirects references, then activates roots.
 */
#include "platform/content/SceneFile.h"

#include <functional>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/content/ContentJson.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/World.h"

namespace platform {
namespace {

using nlohmann::json;

// Reads the objects of one file; the first fault stops the read with file and JSON path.
class FileReader final : public FieldReader {
 public:
  // The limits and the error text are held by reference and must outlive the reader; the file name
  // is copied.
  FileReader(std::string_view file, const SceneFileLimits& limits, std::string& error)
      : file_(file), limits_(limits), error_(error) {}

  // Called from a field's read, with fieldPath_ naming that field; the path is stored so that a
  // fault found later still points to it. The callback runs after the last object is read, so what
  // it writes to must live until then.
  void DeferObjectReference(const json& value, std::function<void(SceneObject*)> assign) override {
    pending_.push_back(Pending{value, std::move(assign), fieldPath_});
  }

  bool ReadDocument(const json& doc, std::vector<std::unique_ptr<SceneObject>>& roots) {
    if (!doc.is_object()) return Fail("", "expected an object with \"objects\"");
    for (auto& [key, value] : doc.items())
      if (key != "objects") return Fail("/" + key, fmt::format("unknown key '{}'", key));
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) return Fail("/objects", "expected a list of objects");
    // An empty list passes and gives no roots. On a fault, roots keeps the objects read before it,
    // and the callers of ReadRoots discard them.
    for (std::size_t i = 0; i < objects->size(); ++i) {
      std::unique_ptr<SceneObject> root;
      if (!ReadObject((*objects)[i], fmt::format("/objects/{}", i), nullptr, &root, 0)) return false;
      roots.push_back(std::move(root));
    }
    return ResolveReferences();
  }

  bool Fail(const std::string& path, const std::string& message) {
    error_ = fmt::format("{}: {}: {}", file_, path.empty() ? "/" : path, message);
    return false;
  }

 private:
  struct Pending {
    json value;
    std::function<void(SceneObject*)> assign;
    std::string path;
  };

  // A root (parent null) goes into *root; a child is made under its parent.
  bool ReadObject(const json& o, const std::string& path, SceneObject* parent, std::unique_ptr<SceneObject>* root,
                  int depth) {
    if (!o.is_object()) return Fail(path, "expected an object");
    // Roots have depth 0: with maxDepth 2, a root, its child and its grandchild pass, and the next
    // level fails.
    if (depth > limits_.maxDepth) return Fail(path, fmt::format("children nested deeper than {}", limits_.maxDepth));
    // The count runs over the whole file, not per root, and is checked before the object is made.
    if (++objectCount_ > limits_.maxObjects) return Fail(path, fmt::format("more than {} objects", limits_.maxObjects));
    static const char* const kKeys[] = {"id",       "name",  "tag",        "layer",   "active",
                                        "position", "scale", "rotation",   "components", "children"};
    // A misspelled key is a fault here; otherwise the object would quietly keep its default for
    // that setting.
    for (auto& [key, value] : o.items()) {
      bool known = false;
      for (const char* k : kKeys) known = known || key == k;
      if (!known) return Fail(path + "/" + key, fmt::format("unknown key '{}'", key));
    }

    std::string name = "Object";
    if (!Text(o, "name", path, name)) return false;
    SceneObject* target = nullptr;
    if (parent) {
      target = &parent->CreateChild(name);
    } else {
      *root = SceneObject::CreateTemplate(name);
      target = root->get();
    }

    if (auto id = o.find("id"); id != o.end()) {
      std::string key;
      if (!IdText(*id, key)) return Fail(path + "/id", "expected a text or a whole number");
      // emplace refuses a key already present, so a reference can never be ambiguous within the
      // file.
      if (!ids_.emplace(key, target).second) return Fail(path + "/id", fmt::format("id '{}' is used twice", key));
    }
    std::string tag;
    // SetTag is called only for a tag in the file; otherwise the empty text would replace the tag
    // the object was created with.
    if (o.contains("tag")) {
      if (!Text(o, "tag", path, tag)) return false;
      target->SetTag(tag);
    }
    if (auto layer = o.find("layer"); layer != o.end()) {
      // The integer test comes first because get throws on a text. The range is checked before the
      // cast to int, which could otherwise turn 4294967296 into layer 0.
      if (!layer->is_number_integer() || layer->get<long long>() < 0 || layer->get<long long>() > 31)
        return Fail(path + "/layer", "expected a layer from 0 to 31");
      target->SetLayer(static_cast<int>(layer->get<long long>()));
    }
    if (auto active = o.find("active"); active != o.end()) {
      if (!active->is_boolean()) return Fail(path + "/active", "expected true or false");
      target->SetActive(active->get<bool>());
    }
    Vec3 v;
    Transform& t = target->GetTransform();
    if (!Vector(o, "position", path, v, Vec3(0))) return false;
    t.SetLocalPosition(v);
    if (!Vector(o, "rotation", path, v, Vec3(0))) return false;
    t.SetLocalRotation(Euler(v.x, v.y, v.z));
    if (!Vector(o, "scale", path, v, Vec3(1))) return false;
    t.SetLocalScale(v);

    if (auto comps = o.find("components"); comps != o.end()) {
      if (!comps->is_array()) return Fail(path + "/components", "expected a list of components");
      for (std::size_t i = 0; i < comps->size(); ++i)
        if (!ReadComponent((*comps)[i], fmt::format("{}/components/{}", path, i), *target)) return false;
    }
    if (auto children = o.find("children"); children != o.end()) {
      if (!children->is_array()) return Fail(path + "/children", "expected a list of objects");
      for (std::size_t i = 0; i < children->size(); ++i)
        if (!ReadObject((*children)[i], fmt::format("{}/children/{}", path, i), target, nullptr, depth + 1))
          return false;
    }
    return true;
  }

  // The component is attached only after its state and all fields were read, so a fault destroys
  // it unattached. Callbacks its fields have deferred then never run, because a fault also skips
  // ResolveReferences. Fields the file leaves out keep what create gave them.
  bool ReadComponent(const json& c, const std::string& path, SceneObject& target) {
    if (!c.is_object()) return Fail(path, "expected an object with a \"type\"");
    for (auto& [key, value] : c.items())
      if (key != "type" && key != "enabled" && key != "fields")
        return Fail(path + "/" + key, fmt::format("unknown key '{}'", key));
    auto typeName = c.find("type");
    if (typeName == c.end() || !typeName->is_string()) return Fail(path + "/type", "expected a component type name");
    const std::string& name = typeName->get_ref<const std::string&>();
    const ComponentType* type = ComponentRegistry::Instance().Find(name);
    if (!type) return Fail(path, fmt::format("unknown component type '{}'", name));
    if (!type->create) return Fail(path, fmt::format("component type '{}' cannot be made from a file", name));
    std::unique_ptr<Component> component = type->create();

    if (auto enabled = c.find("enabled"); enabled != c.end()) {
      if (!enabled->is_boolean()) return Fail(path + "/enabled", "expected true or false");
      component->SetEnabled(enabled->get<bool>());
    }
    if (auto fields = c.find("fields"); fields != c.end()) {
      if (!fields->is_object()) return Fail(path + "/fields", "expected an object of fields");
      for (auto& [key, value] : fields->items()) {
        // Must be set before the read, since DeferObjectReference takes the path from here.
        fieldPath_ = fmt::format("{}/fields/{}", path, key);
        const FieldInfo* field = type->FindField(key);
        if (!field) return Fail(fieldPath_, fmt::format("unknown field '{}' of {}", key, name));
        std::string problem;
        bool ok = false;
        // The JSON getters throw on a value of the wrong type; caught here, that becomes an
        // ordinary fault at this field's path.
        try {
          ok = field->read(*component, value, *this, problem);
        } catch (const std::exception& e) {
          problem = e.what();
        }
        if (!ok) return Fail(fieldPath_, problem.empty() ? "unreadable value" : problem);
      }
    }
    target.AddComponentInstance(std::move(component));
    return true;
  }

  // Runs once ids_ is complete. A reference is either {"ref": 7} or the bare id 7; an object with
  // a second key is refused, and so is a deferred null, which is no id.
  bool ResolveReferences() {
    for (auto& p : pending_) {
      const json* v = &p.value;
      if (v->is_object()) {
        auto ref = v->find("ref");
        if (v->size() != 1 || ref == v->end()) return Fail(p.path, "expected {\"ref\": id}");
        v = &*ref;
      }
      std::string key;
      if (!IdText(*v, key)) return Fail(p.path, "expected an object id");
      auto it = ids_.find(key);
      if (it == ids_.end()) return Fail(p.path, fmt::format("no object with id '{}' in the file", key));
      p.assign(it->second);
    }
    return true;
  }

  // A whole number becomes its decimal text, so 7 and "7" are the same id: on two objects they
  // clash, and a reference may use either form. 7.0 is not an integer in JSON terms here and is
  // refused.
  static bool IdText(const json& v, std::string& out) {
    if (v.is_string()) return out = v.get<std::string>(), true;
    if (v.is_number_integer()) return out = std::to_string(v.get<long long>()), true;
    return false;
  }

  // An absent key succeeds and leaves out as the caller set it, which is how an object without a
  // name becomes "Object".
  bool Text(const json& o, const char* key, const std::string& path, std::string& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string()) return Fail(path + "/" + key, "expected a text");
    out = it->get<std::string>();
    return true;
  }

  // The fallback is written first, so the one v that ReadObject reuses carries nothing over: an
  // absent scale gives 1, 1, 1 and not the rotation read just before.
  bool Vector(const json& o, const char* key, const std::string& path, Vec3& out, Vec3 fallback) {
    out = fallback;
    auto it = o.find(key);
    if (it == o.end()) return true;
    std::string problem;
    // Three floats are written from &out.x onwards, so Vec3 must keep x, y and z next to each
    // other.
    if (!detail::ReadFloats(*it, &out.x, 3, problem)) return Fail(path + "/" + key, problem);
    return true;
  }

  std::string file_;
  const SceneFileLimits& limits_;
  std::string& error_;
  std::string fieldPath_;
  std::size_t objectCount_ = 0;
  // The pointers stay good while roots grows, because the vector moves only the unique_ptrs and
  // not the objects.
  std::unordered_map<std::string, SceneObject*> ids_;
  std::vector<Pending> pending_;
};

bool ReadRoots(std::string_view text, std::string_view fileName, std::string& error, const SceneFileLimits& limits,
               std::vector<std::unique_ptr<SceneObject>>& roots) {
  json doc;
  // With maxDepth 10 the parser allows 36 levels. The document, its list and a root take three,
  // and the components list, component and fields of the deepest object three more, so the extra
  // 16 leaves about ten for a field's own value.
  std::string problem;
  // Each level of children costs two levels of JSON, and fields have their own nesting.
  if (!ParseContentJson(text, doc, problem, {limits.maxBytes, limits.maxDepth * 2 + 16})) {
    error = fmt::format("{}: {}", fileName, problem);
    return false;
  }
  FileReader reader(fileName, limits, error);
  return reader.ReadDocument(doc, roots);
}

}  // namespace

std::shared_ptr<SceneDocument> ReadSceneFile(std::string_view text, std::string_view fileName, std::string& error,
                                             const SceneFileLimits& limits) {
  auto doc = std::make_shared<SceneDocument>();
  doc->fileName = std::string(fileName);
  if (!ReadRoots(text, fileName, error, limits, doc->roots)) return nullptr;
  return doc;
}

std::unique_ptr<SceneObject> ReadTemplateFile(std::string_view text, std::string_view fileName, std::string& error,
                                              const SceneFileLimits& limits) {
  std::vector<std::unique_ptr<SceneObject>> roots;
  if (!ReadRoots(text, fileName, error, limits, roots)) return nullptr;
  // An empty list ends here too, although ReadSceneFile accepts one.
  if (roots.size() != 1) {
    error = fmt::format("{}: /objects: a template holds exactly one root object, not {}", fileName, roots.size());
    return nullptr;
  }
  return std::move(roots.front());
}

// Only reads the document, so one document can be instantiated many times. The returned pointers
// follow the order of document.roots.
std::vector<SceneObject*> InstantiateDocument(World& world, const SceneDocument& document) {
  RefRemap remap;
  std::vector<Component*> copies;
  // Roots stay inactive while the copy is made, so outside a scene build nothing wakes before
  // every object exists and every reference points at its copy.
  std::function<SceneObject&(const SceneObject&, SceneObject*)> copy = [&](const SceneObject& src,
                                                                           SceneObject* parent) -> SceneObject& {
    SceneObject& o = world.CreateObject(src.Name(), parent);
    if (!parent) o.SetActive(false);
    o.SetTag(src.Tag());
    o.SetLayer(src.Layer());
    Transform& t = o.GetTransform();
    t.SetLocalPosition(src.GetTransform().LocalPosition());
    t.SetLocalRotation(src.GetTransform().LocalRotation());
    t.SetLocalScale(src.GetTransform().LocalScale());
    // Objects and components are both entered, so that a reference to either kind can be
    // redirected.
    remap.Add(&src, &o);
    for (std::size_t i = 0; i < src.ComponentCount(); ++i) {
      Component* c = src.ComponentAt(i);
      if (!c || !c->IsAlive()) continue;
      // Until the remap below, the clone may still refer to objects of the document.
      Component& added = o.AddComponentInstance(c->Clone());
      remap.Add(c, &added);
      copies.push_back(&added);
    }
    for (std::size_t i = 0; i < src.ChildCount(); ++i) copy(*src.Child(i), &o);
    // A child is switched off only after its own subtree is copied. A root is off already, and its
    // state from the file is applied at the end.
    if (parent && !src.ActiveSelf()) o.SetActive(false);
    return o;
  };
  std::vector<SceneObject*> roots;
  for (const auto& r : document.roots) roots.push_back(&copy(*r, nullptr));
  // Waits until all roots are copied, because a component under the first root may refer to an
  // object under the second, which has no entry in remap before then.
  for (Component* c : copies) c->RemapReferences(remap);
  // Index i pairs each copy with its source; a root that is inactive in the document stays
  // inactive.
  for (std::size_t i = 0; i < roots.size(); ++i)
    if (document.roots[i]->ActiveSelf()) roots[i]->SetActive(true);
  return roots;
}

// The caller gives the position and rotation here, and the whole copy is left to
// World::Instantiate.
SceneObject& InstantiateTemplate(World& world, const SceneObject& objectTemplate, Vec3 position, Quat rotation,
                                 SceneObject* parent) {
  return world.Instantiate(objectTemplate, position, rotation, parent);
}

}  // namespace platform
