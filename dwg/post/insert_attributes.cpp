/*
 * Links inserts to their blocks and to their ATTRIB entities once all entities are in the sink.
 * run needs its steps in this order. First, fallback handles are merged into the insert handle
 * lists. Next, entity handles are mapped to attribute or insert indices. Then each insert's
 * handles attach attributes and pick a block, and attributes still free join the insert that owns
 * them. Finally, each insert's attributes are sorted by entity index. Both attaching steps share
 * attached_, so each attribute handle joins at most one insert.
 */
#include "dwg/post/insert_attributes.h"

#include <algorithm>
#include <string>

#include "dwg/bits/debug_log.h"

namespace dwg {

namespace {

const cad::TextGeometry* attribute_text(const cad::Entity& entity) {
  const cad::TextGeometry* text = entity.text();
  return text != nullptr && text->is_attribute ? text : nullptr;
}

class InsertResolver {
 public:
  explicit InsertResolver(PostInputs& inputs)
      : in_(inputs), references_(inputs.context.references), entities_(inputs.sink.entities()) {}

  void run() {
    capture_fallbacks();
    map_handles();
    const std::size_t resolved = resolve_inserts();
    attach_by_owner();
    order_attributes();
    report(resolved);
  }

 private:
  void capture_fallbacks() {
    debug_log("[DWG] INSERT capture: ctx.insert_handles=%zu fallback_candidates=%zu\n",
              references_.insert_handles.size(), references_.fallback_candidates.size());
    // Keys are entity indices; any entity index takes its fallback, not
    // only those of the drawing's entities.
    for (const std::uint64_t index : sorted_keys(references_.fallback_candidates)) {
      // emplace leaves an existing handle list in place, so a fallback fills only an entity with
      // no list, and only such fills count toward insert_fallback_count.
      if (references_.insert_handles.emplace(index, references_.fallback_candidates.at(index))
              .second) {
        ++references_.insert_fallback_count;
      }
    }
  }

  void map_handles() {
    for_each_by_entity(references_.entity_handles, entities_.size(),
                       [&](std::size_t index, std::uint64_t handle) {
                         const cad::Entity& entity = entities_[index];
                         const auto i = static_cast<std::int32_t>(index);
                         if (attribute_text(entity) != nullptr) {
                           attribute_by_handle_[handle] = i;
                         } else if (entity.insert() != nullptr) {
                           insert_by_handle_[handle] = i;
                         }
                       });
  }

  std::size_t resolve_inserts() {
    std::size_t resolved = 0;
    for_each_by_entity(references_.insert_handles, entities_.size(),
                       [&](std::size_t index, const std::vector<std::uint64_t>& handles) {
                         cad::Entity& entity = entities_[index];
                         cad::InsertGeometry* insert = entity.insert();
                         if (insert == nullptr) return;
                         // Attributes are attached from every handle before the block check, so an
                         // insert whose block is already set still gets its attributes.
                         for (const std::uint64_t h : handles) attach(*insert, h);
                         // A nonnegative block index already set is kept; resolved counts only
                         // inserts given a block here.
                         if (insert->block_index >= 0) return;
                         const std::int32_t block = block_of(handles);
                         if (block < 0) return;
                         insert->block_index = block;
                         ++resolved;
                       });
    return resolved;
  }

  // The first handle that maps to a block, or names one; a name without a
  // block ends the search.
  std::int32_t block_of(const std::vector<std::uint64_t>& handles) const {
    const HandleIndexMap& indices = in_.context.blocks.block_index_by_handle;
    for (const std::uint64_t h : handles) {
      const auto found = indices.find(h);
      // A mapped index below 0 is no match, and the handle's block name is tried instead.
      if (found != indices.end() && found->second >= 0) return found->second;
      const std::string& name = in_.block_name_for_handle(h);
      if (!name.empty()) return in_.sink.find_block(name);
    }
    return -1;
  }

  void attach_by_owner() {
    for_each_by_entity(
        references_.entity_owners, entities_.size(), [&](std::size_t index, std::uint64_t owner) {
          const cad::Entity& entity = entities_[index];
          // Runs after resolve_inserts, so attributes already attached from an insert's handle
          // list are turned away in attach through attached_.
          if (attribute_text(entity) == nullptr) return;
          const auto found = insert_by_handle_.find(owner);
          if (found == insert_by_handle_.end()) return;
          cad::InsertGeometry* insert = entities_[static_cast<std::size_t>(found->second)].insert();
          if (insert != nullptr) attach(*insert, entity.handle);
        });
  }

  // An insert's attributes in the order of their entities (their handles),
  // whether its handle list named them all or only the first and last.
  void order_attributes() {
    for (cad::Entity& entity : entities_) {
      cad::InsertGeometry* insert = entity.insert();
      if (insert == nullptr || insert->attributes.size() < 2) continue;
      // stable_sort keeps attributes of equal entity index in attach order; with fewer than two
      // there is nothing to sort.
      std::stable_sort(insert->attributes.begin(), insert->attributes.end(),
                       [](const cad::AttributeRef& a, const cad::AttributeRef& b) {
                         return a.entity_index < b.entity_index;
                       });
    }
  }

  // An ATTRIB joins the first insert that claims it; one without a tag joins none.
  void attach(cad::InsertGeometry& insert, std::uint64_t handle) {
    const auto found = attribute_by_handle_.find(handle);
    if (found == attribute_by_handle_.end()) return;
    // The handle is marked attached before the tag check, so an attribute without a tag is never
    // offered to a later insert either.
    if (!attached_.insert(handle).second) return;
    const cad::Entity& entity = entities_[static_cast<std::size_t>(found->second)];
    // attribute_by_handle_ holds only entities whose attribute_text is non-null, so this
    // dereference has a text.
    const cad::TextGeometry& text = *entity.text();
    if (text.tag.empty()) return;
    // The reference copies tag, text, insertion point and visibility, and keeps the handle and
    // entity index that order_attributes sorts by.
    insert.attributes.push_back(
        {text.tag, text.text, text.insertion, entity.visible, handle, found->second});
  }

  void report(std::size_t resolved) {
    debug_log("[DWG] ATTRIB decoded=%zu attached=%zu\n", attribute_by_handle_.size(),
              attached_.size());
    debug_log(
        "[DWG] INSERT post-processing: resolved %zu / %zu INSERTs (entity_names=%zu, "
        "bh_names=%zu, blocks=%zu)\n",
        resolved, references_.insert_handles.size(),
        in_.context.blocks.block_names_by_handle.size(), in_.header_names.size(),
        in_.sink.blocks().size());
    const std::uint64_t fallbacks = references_.insert_fallback_count;
    // The diagnostic is added only when at least one fallback was taken; the log lines above are
    // written either way.
    if (fallbacks == 0) return;
    debug_log("[DWG] INSERT handle role fallback: %zu\n", static_cast<std::size_t>(fallbacks));
    in_.sink.add_diagnostic(cad::make_diagnostic(
        "dwg_insert_handle_role_fallback", "Handle resolution gap",
        "One or more INSERT/MINSERT objects did not expose a block-header reference at the "
        "expected role position; parser used a bounded BLOCK_HEADER-only handle fallback.",
        fallbacks, version_display_name(in_.state.version), "INSERT"));
  }

  PostInputs& in_;
  PendingReferences& references_;
  std::vector<cad::Entity>& entities_;
  std::unordered_map<std::uint64_t, std::int32_t> attribute_by_handle_;
  std::unordered_map<std::uint64_t, std::int32_t> insert_by_handle_;
  std::unordered_set<std::uint64_t> attached_;
};

}  // namespace

void resolve_inserts_and_attributes(PostInputs& inputs) {
  InsertResolver(inputs).run();
}

}  // namespace dwg
