// Entities placed in model space, paper space with their layout, or blocks.
#include <gtest/gtest.h>

#include "dwg/post/layout_owners.h"
#include "dwg/post/post_inputs.h"
#include "tests/post/post_fixture.h"

namespace post_test {
namespace {

// Header handles for model space, the paper layout and the ordinary block WINDOW.
constexpr std::uint64_t kModelHeader = 0x1F;
constexpr std::uint64_t kPaperHeader = 0x1B;
constexpr std::uint64_t kWindowHeader = 0x30;

// A drawing with model space, one paper layout and an ordinary block WINDOW.
struct SpacesDrawing : PostDrawing {
  std::int32_t model_block = -1;
  std::int32_t window = -1;
  std::int32_t paper_layout = -1;

  // Each layout's handle list holds only its own record header; the paper layout's index is kept
  // for later checks.
  SpacesDrawing() {
    model_block = add_defined_block("*Model_Space", kModelHeader, 0x20);
    add_defined_block("*Paper_Space", kPaperHeader, 0x1C);
    window = add_defined_block("WINDOW", kWindowHeader, 0x31);
    add_layout(true, kModelHeader, {kModelHeader});
    paper_layout = add_layout(false, kPaperHeader, {kPaperHeader});
  }
};

// Covers explicit owners, an entity that a header only lists, a listed placeholder table and
// entities stored with no owner.
TEST(PostSpaces, OwnersPlaceEntitiesInTheirSpaceLayoutOrBlock) {
  SpacesDrawing d;
  const std::int32_t model = d.add_owned(line_at(0, 0, 0x100), kModelHeader);
  const std::int32_t paper = d.add_owned(line_at(0, 0, 0x101), kPaperHeader);
  const std::int32_t member = d.add_owned(line_at(0, 0, 0x102), kWindowHeader);
  // Listed by the WINDOW header, already among the block's decoded entities.
  const std::int32_t listed = d.add_read(line_at(0, 0, 0x103));
  // A table of model space, kept as a placeholder, which the header lists as
  // a reference to its block.
  cad::Entity table = line_at(0, 0, 0x106);
  table.set_geometry<cad::GeometryKind::placeholder>({});
  const std::int32_t reference = d.add_read(std::move(table));
  // Registers WINDOW's header again, this time with an owned list. 0x102 is also owned through
  // entity_owners, 0x103 is only listed and 0x106 is the placeholder table. The expectations show
  // the placeholder stays in model space while the other two become WINDOW members.
  d.add_header("WINDOW", kWindowHeader, {0x102, 0x103, 0x106});
  d.graph.blocks()[static_cast<std::size_t>(d.window)].entity_indices.push_back(listed);
  // Entities of model space and of the active paper space store no owner.
  const std::int32_t implicit_model = d.add_read(line_at(0, 0, 0x104));
  cad::Entity paper_entity = line_at(0, 0, 0x105);
  paper_entity.space = cad::kPaperSpace;
  const std::int32_t implicit_paper = d.add_read(std::move(paper_entity));
  d.run();

  // Entities with no owner take the header of their space: kModelHeader by default, kPaperHeader
  // when space is paper.
  EXPECT_EQ(d.entity(implicit_model).owner_handle, kModelHeader);
  EXPECT_EQ(d.entity(implicit_model).block_header_handle, kModelHeader);
  EXPECT_EQ(d.entity(implicit_paper).owner_handle, kPaperHeader);

  EXPECT_EQ(d.entity(model).space, cad::kModelSpace);
  EXPECT_FALSE(d.entity(model).in_block);
  EXPECT_EQ(d.entity(model).owner_block, d.model_block);
  EXPECT_EQ(d.entity(reference).space, cad::kModelSpace);
  EXPECT_FALSE(d.entity(reference).in_block);
  EXPECT_EQ(d.entity(reference).owner_handle, kModelHeader);
  EXPECT_EQ(d.entity(paper).space, cad::kPaperSpace);
  EXPECT_EQ(d.entity(paper).layout_index, d.paper_layout);
  for (const std::int32_t e : {member, listed}) {
    EXPECT_TRUE(d.entity(e).in_block);
    EXPECT_EQ(d.entity(e).owner_block, d.window);
    EXPECT_EQ(d.entity(e).block_header_handle, kWindowHeader);
  }
  // Each member appears once and in entity order, even though member is both owned and listed, and
  // listed is already in entity_indices.
  EXPECT_EQ(d.block(d.window).member_indices, (std::vector<std::int32_t>{member, listed}));
  EXPECT_FALSE(d.block(d.window).is_paper_space);
}

// 0x40 is the record of a second paper layout, so its *Paper_Space0 block is marked paper space.
// Its entity leaves the block, with in_block false and owner_block -1.
TEST(PostSpaces, ALayoutsPaperBlockTurnsItsEntitiesIntoPaperSpace) {
  SpacesDrawing d;
  const std::int32_t other = d.add_defined_block("*Paper_Space0", 0x40, 0x41);
  d.add_layout(false, 0x40, {0x40});
  cad::Entity entity = line_at(0, 0, 0x100);
  entity.in_block = true;
  entity.owner_block = other;
  const std::int32_t e = d.add(std::move(entity));
  d.graph.blocks()[static_cast<std::size_t>(other)].entity_indices.push_back(e);
  d.run();

  EXPECT_TRUE(d.block(other).is_paper_space);
  EXPECT_EQ(d.entity(e).space, cad::kPaperSpace);
  EXPECT_FALSE(d.entity(e).in_block);
  EXPECT_EQ(d.entity(e).owner_block, -1);
}

// Appending WINDOW's header to the paper layout's list is expected not to make WINDOW paper space;
// its member stays in the block, in model space.
TEST(PostSpaces, AnOrdinaryBlockALayoutListsStaysABlock) {
  SpacesDrawing d;
  // The layout lists WINDOW's header besides its own record.
  d.context.references.layout_handles[d.paper_layout].push_back(kWindowHeader);
  const std::int32_t member = d.add_owned(line_at(0, 0, 0x100), kWindowHeader);
  d.run();

  EXPECT_FALSE(d.block(d.window).is_paper_space);
  EXPECT_TRUE(d.entity(member).in_block);
  EXPECT_EQ(d.entity(member).space, cad::kModelSpace);
  EXPECT_EQ(d.entity(member).owner_block, d.window);
}

// A VIEWPORT entity whose viewport_index points at a graph viewport record, or -1 for none.
cad::Entity viewport_entity(std::uint64_t handle, std::int32_t record) {
  cad::Entity viewport = writer_test::base_entity(kLayer0, handle, dwg::kTypeViewport);
  viewport.set_geometry<cad::GeometryKind::viewport>({});
  viewport.viewport_index = record;
  return viewport;
}

// The insert is owned by model space and points at WINDOW, whose header also lists it. It is
// expected to stay in model space and not join WINDOW's members.
TEST(PostSpaces, AnInsertTheHeaderOfItsOwnBlockListsStaysWhereItIs) {
  SpacesDrawing d;
  cad::Entity insert = open_insert(0x100);
  insert.insert()->block_index = d.window;
  const std::int32_t e = d.add_owned(std::move(insert), kModelHeader);
  // A block header lists the inserts of its block after its own entities.
  d.add_header("WINDOW", kWindowHeader, {0x100});
  d.run();

  EXPECT_FALSE(d.entity(e).in_block);
  EXPECT_EQ(d.entity(e).space, cad::kModelSpace);
  EXPECT_EQ(d.entity(e).owner_handle, kModelHeader);
  EXPECT_TRUE(d.block(d.window).member_indices.empty());
}

// Each viewport handle is typed VIEWPORT and listed by the paper layout. Both entities go to paper
// space with that layout, with or without a record, and the record gets the layout index too.
TEST(PostSpaces, ViewportsTheLayoutsListGetTheirLayout) {
  SpacesDrawing d;
  const std::int32_t record = d.graph.add_viewport(cad::Viewport{});
  const std::int32_t with_record = d.add_read(viewport_entity(0x200, record));
  const std::int32_t without_record = d.add_read(viewport_entity(0x201, -1));
  for (const std::uint64_t h : {0x200u, 0x201u}) {
    d.context.counters.object_types_by_handle.set(h, dwg::kTypeViewport);
    d.context.references.layout_handles[d.paper_layout].push_back(h);
  }
  d.run();

  for (const std::int32_t e : {with_record, without_record}) {
    EXPECT_EQ(d.entity(e).space, cad::kPaperSpace);
    EXPECT_EQ(d.entity(e).layout_index, d.paper_layout);
  }
  EXPECT_EQ(d.graph.viewports()[static_cast<std::size_t>(record)].layout_index, d.paper_layout);
}

// Headers from 0x50 on, each aliased to the next, the last one named
// *Paper_Space; with `cycle` the last one is named LAST and aliased to the first.
dwg::NamedSpace classify_chain(std::size_t length, bool cycle) {
  PostDrawing d;
  dwg::SpaceOwners owners;
  // With length 3 and no cycle: 0x50 (H0) aliases 0x51, 0x51 (H1) aliases 0x52, and 0x52 is
  // *Paper_Space with no alias.
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t h = 0x50 + i;
    const bool last = i + 1 == length;
    d.add_header(!last ? "H" + std::to_string(i) : cycle ? "LAST" : "*Paper_Space", h);
    if (!last) owners.header_aliases[h] = h + 1;
  }
  // Closes the chain, so the walk never reaches a *Paper_Space name.
  if (cycle) owners.header_aliases[0x50 + length - 1] = 0x50;
  const dwg::PostInputs inputs(d.state, d.context, d.graph);
  // Classification starts at header 0x50 and follows header_aliases.
  return dwg::classify_owner_space(owners, inputs, 0x50);
}

// add returns true only when it appends. Pairs already in member_indices before the first add to a
// block count as present, and indices outside the vector (2 and -1 here) are refused. Block 1
// starts as {4}: adding 4 is refused, and 5 is appended only once.
TEST(PostSpaces, BlockMembershipAppendsEachPairOnceTheListedOnesToo) {
  std::vector<cad::Block> blocks(2);
  blocks[1].member_indices = {4};
  dwg::BlockMembership membership;
  EXPECT_FALSE(membership.add(blocks, 1, 4));  // listed before the first add
  EXPECT_TRUE(membership.add(blocks, 1, 5));
  EXPECT_FALSE(membership.add(blocks, 1, 5));
  blocks[0].member_indices.push_back(3);  // before the first add to block 0
  EXPECT_FALSE(membership.add(blocks, 0, 3));
  EXPECT_TRUE(membership.add(blocks, 0, 4));
  EXPECT_FALSE(membership.add(blocks, 2, 4));
  EXPECT_FALSE(membership.add(blocks, -1, 4));
  EXPECT_EQ(blocks[0].member_indices, (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(blocks[1].member_indices, (std::vector<std::int32_t>{4, 5}));
}

// 16 headers, 0x50 to 0x5F, reach *Paper_Space after fifteen alias steps and classify as paper.
// With 17 the name sits at 0x60, one header too far, giving none. A two-header cycle with no paper
// name also gives none.
TEST(PostSpaces, OwnerSpaceFollowsAtMostSixteenHeaders) {
  EXPECT_EQ(classify_chain(16, false), dwg::NamedSpace::paper);
  EXPECT_EQ(classify_chain(17, false), dwg::NamedSpace::none);
  EXPECT_EQ(classify_chain(2, true), dwg::NamedSpace::none);
}

// Two owner entries with no entities behind them are reported with count 2. A drawing with one
// entity whose owner 0x10 is unresolved raises no such diagnostic.
TEST(PostSpaces, UnresolvedOwnersAreReportedOnlyWithoutEntities) {
  PostDrawing empty;
  empty.context.references.entity_owners.set(0, 0x10);
  empty.context.references.entity_owners.set(1, 0x11);
  empty.run();
  const cad::Diagnostic* unresolved = empty.diagnostic("dwg_space_owner_unresolved");
  ASSERT_NE(unresolved, nullptr);
  EXPECT_EQ(unresolved->count, 2);

  PostDrawing one;
  one.add_owned(line_at(0, 0, 0x100), 0x10);
  one.run();
  EXPECT_EQ(one.diagnostic("dwg_space_owner_unresolved"), nullptr);
}

}  // namespace
}  // namespace post_test
