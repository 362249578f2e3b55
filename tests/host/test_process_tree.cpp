// The search of a process tree in one reading of the system's list: who is a member's child, and who
// only names a member's ID as its parent.
#include "Project/logic/process_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using logic::grow_process_tree;
using logic::listed_process;
using logic::tree_member;

struct Listed {
    std::uint32_t id;
    std::uint32_t parent;
    std::uint64_t created; // 0: the time cannot be told
};

struct TreeCase {
    const char* name;
    std::vector<Listed> listed;
    // The ids taken into the tree of the root 10 (created at 100), in the order found.
    std::vector<std::uint32_t> added;
    bool deferred = false;
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessTree : public testing::TestWithParam<TreeCase> {};

// The list is read at 1000: a process created later may have taken an ID the list gave another.
TEST_P(ProcessTree, TakesTheProcessesCreatedAfterAMemberThatNameItAsTheirParent) {
    std::map<std::uint32_t, std::uint64_t> times;
    std::vector<listed_process> listed;
    for (const Listed& p : GetParam().listed) {
        listed.push_back({p.id, p.parent});
        times[p.id] = p.created;
    }
    std::map<std::uint32_t, int> asked;
    std::vector<tree_member> tree{{10, 100}};
    const logic::tree_growth growth = grow_process_tree(tree, listed, 1000, [&](std::uint32_t id) {
        ++asked[id];
        return times.at(id);
    });
    std::vector<std::uint32_t> added;
    for (const tree_member& m : growth.added) {
        added.push_back(m.id);
        EXPECT_EQ(m.created, times.at(m.id)) << "process " << m.id << " keeps its creation time";
    }
    EXPECT_EQ(added, GetParam().added);
    EXPECT_EQ(growth.deferred, GetParam().deferred);
    ASSERT_EQ(tree.size(), 1 + added.size());
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(tree[1 + i].id, added[i]) << "the tree grows by what was added, in that order";
    for (const auto& [id, count] : asked)
        EXPECT_EQ(count, 1) << "the creation time of process " << id << " was asked more than once";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessTree,
    testing::Values(
        TreeCase{"CreatedAfterItsParent", {{11, 10, 200}}, {11}},
        TreeCase{"CreatedBeforeItsListedParentAReusedId", {{11, 10, 50}}, {}},
        TreeCase{"CreatedAtTheSameTimeAsItsParent", {{11, 10, 100}}, {}},
        TreeCase{"CreationTimeUnknown", {{11, 10, 0}}, {}},
        TreeCase{"TheChildOfOneLeftOut", {{11, 10, 50}, {12, 11, 60}}, {}},
        TreeCase{"TheChildOfOneWhoseTimeIsUnknown", {{11, 10, 0}, {12, 11, 300}}, {}},
        // A grandchild listed before its parent is found all the same, after it.
        TreeCase{"AGrandchildListedBeforeItsParent", {{12, 11, 300}, {11, 10, 200}}, {11, 12}},
        TreeCase{
            "ParentsComeBeforeTheirChildren", {{11, 10, 200}, {12, 11, 300}, {13, 12, 400}}, {11, 12, 13}},
        TreeCase{"AProcessOfAnotherParentIsNoMember", {{11, 10, 200}, {20, 7, 300}}, {11}},
        TreeCase{
            "AChildCreatedAfterTheReadingWaitsForALaterOne", {{11, 10, 1000}, {12, 10, 200}}, {12}, true},
        TreeCase{"TheRootsOwnIdListedAgainIsNoChild", {{10, 3, 100}}, {}}),
    [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

// A root whose creation time cannot be told proves no child.
TEST(ProcessTreeRoot, WithoutTheRootsCreationTimeNothingIsTaken) {
    std::vector<tree_member> tree{{10, 0}};
    const logic::tree_growth growth =
        grow_process_tree(tree, {{11, 10}}, 1000, [](std::uint32_t) { return std::uint64_t{200}; });
    EXPECT_TRUE(growth.added.empty());
    EXPECT_EQ(tree.size(), 1u);
}

} // namespace
