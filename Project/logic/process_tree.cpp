// The search of a process tree in one reading of the system's list of processes.
#include "Project/logic/process_tree.h"

#include <algorithm>

namespace logic {
namespace {

const tree_member* find(const std::vector<tree_member>& tree, std::uint32_t id) noexcept {
    const auto it = std::find_if(tree.begin(), tree.end(), [id](const tree_member& m) { return m.id == id; });
    return it == tree.end() ? nullptr : &*it;
}

} // namespace

tree_growth grow_process_tree(std::vector<tree_member>& tree, const std::vector<listed_process>& listed,
                              std::uint64_t read_at,
                              const std::function<std::uint64_t(std::uint32_t)>& created) {
    tree_growth growth;
    // A candidate refused once stays refused in this reading: its creation time does not change.
    std::vector<std::uint32_t> refused;
    const auto was_refused = [&](std::uint32_t id) {
        return std::find(refused.begin(), refused.end(), id) != refused.end();
    };
    // The list is in no particular order: a grandchild may come before its parent, so it is read again
    // until a reading adds nothing.
    for (bool grew = true; grew;) {
        grew = false;
        for (const listed_process& p : listed) {
            if (find(tree, p.id) != nullptr || was_refused(p.id)) continue;
            const tree_member* parent = find(tree, p.parent);
            if (parent == nullptr) continue;
            const std::uint64_t parent_created = parent->created;
            const std::uint64_t born = created(p.id);
            if (parent_created == 0 || born == 0 || born <= parent_created) {
                refused.push_back(p.id);
                continue;
            }
            if (born >= read_at) {
                growth.deferred = true;
                refused.push_back(p.id);
                continue;
            }
            tree.push_back({p.id, born});
            growth.added.push_back({p.id, born});
            grew = true;
        }
    }
    return growth;
}

} // namespace logic
