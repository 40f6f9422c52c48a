/*
 * Builds models whose contents tests can predict and compares two models field by field.
 * FillEveryKind appends four objects and takes their vertex values from V and FillVertexLists, so
 * that entries vary with the index and the object. Tests pick these objects by position: 0 is the
 * strip, 1 the face group object, 2 the morphable one and 3 the one with only a name, so the order
 * must stay. ExpectSameModel walks both models in parallel.
 */
#include "models/mesh_fixtures.h"

namespace paseo::test {

namespace {

// V(1, 2) is {3, -1, 2.5}. V(0, 0) is the zero vector, which has no direction and so cannot serve
// as the source of a normal.
TAffineVector V(float base, int i) { return {base + static_cast<float>(i), base - static_cast<float>(i), base * 0.5f + static_cast<float>(i)}; }

// Normals use base + 1, so base must not be -1, or the first one would come from V(0, 0). With
// base 1 it comes from {2, 2, 1} and is {2/3, 2/3, 1/3}.
void FillVertexLists(TMeshObject& mesh, float base, int n) {
  for (int i = 0; i < n; ++i) {
    mesh.Positions.Add(V(base, i));
    mesh.VertexNormals.Add(Normalized(V(base + 1, i)));
    mesh.TexturePoints.Add({base + 0.25f * static_cast<float>(i), 0.5f * static_cast<float>(i), 0});
    mesh.LightMapPoints.Add({0.125f * static_cast<float>(i), base});
    mesh.VertexColors.Add({0.1f * static_cast<float>(i), 0.2f, 0.3f, 1});
  }
}

}  // namespace

TMeshObject& AddTriangleObject(TMeshObjectList& list, std::initializer_list<TAffineVector> positions) {
  // Layout is left at its default, which is the triangle list. The list owns the object, so the
  // returned reference must not outlive it.
  TMeshObject& mesh = TMeshObject::CreateAttached(list);
  for (const TAffineVector& p : positions) mesh.Positions.Add(p);
  return mesh;
}

void FillEveryKind(TMeshObjectList& list) {
  TMeshObject& strip = TMeshObject::CreateAttached(list);
  strip.MeshName = "strip";
  strip.Layout = mlTriangleStrip;
  strip.IsShown = false;
  FillVertexLists(strip, 1, 5);

  TMeshObject& groups = TMeshObject::CreateAttached(list);
  groups.MeshName = "groups";
  groups.Layout = mlFaceGroups;
  groups.DrawOptions = mdoGroupByMaterial;
  groups.SetAuxSetIndexA(5);
  groups.SetAuxSetIndexB(0);
  FillVertexLists(groups, 10, 8);
  // Asking for set 1 creates sets 0 and 1; set 0 stays empty, which puts an empty set in front of
  // a filled one in the archive.
  groups.ExtraTexturePoints(1).Add({1, 2, 3, 4});
  const TFaceGroupPrimitive primitives[] = {fgpTriangleList, fgpTriangleStrip, fgpTriangleListAlt, fgpTriangleFan,
                                            fgpQuadList};
  int k = 0;
  for (const TFaceGroupPrimitive primitive : primitives) {
    TFGVertexIndexList& plain = TFGVertexIndexList::CreateAttached(groups.FaceGroupList);
    plain.MaterialKey = std::string("plain") + FaceGroupPrimitiveName(primitive);
    plain.Primitive = primitive;
    // k from 0 to 4 gives -1, 1, -1, 3, -1, so the archive holds groups both with and without a
    // stored slot.
    plain.LightMapSlot = k % 2 == 0 ? -1 : k;
    // Modulo 8 keeps the indices inside the eight positions; loading refuses others. For k = 2
    // they are 2 to 7, then 0 and 1.
    for (int i = 0; i < 8; ++i) plain.AddIndex((i + k) % 8);
    ++k;
  }
  TFGVertexNormalTexIndexList& split = TFGVertexNormalTexIndexList::CreateAttached(groups.FaceGroupList);
  split.MaterialKey = "Split";
  split.Primitive = fgpTriangleFan;
  // The ranges 0 to 4, 3 to 7 and 2 to 6 differ, so mixed-up lists show, and they fit the eight
  // entries of the mesh.
  split.PositionIndices.AddSerie(0, 5);
  split.NormalIndexList.AddSerie(3, 5);
  split.TexturePointIndexList.AddSerie(2, 5);
  TFGIndexTexCoordList& corners = TFGIndexTexCoordList::CreateAttached(groups.FaceGroupList);
  corners.LightMapSlot = 3;
  corners.Primitive = fgpTriangleStrip;
  for (int i = 0; i < 4; ++i) corners.AddCorner(7 - i, 0.5f * static_cast<float>(i), 1.0f - static_cast<float>(i));

  TMorphableMeshObject& morph = TMorphableMeshObject::CreateAttached(list);
  morph.MeshName = "morph";
  FillVertexLists(morph, -3, 6);
  for (int t = 0; t < 3; ++t) {
    TMeshMorphTarget& target = TMeshMorphTarget::CreateAttached(morph.TargetList);
    target.MeshName = "frame" + std::to_string(t);
    for (int i = 0; i < 6; ++i) {
      target.Positions.Add(V(static_cast<float>(t), i));
      // Position counts must agree between targets or loading fails, but normals may be missing:
      // the middle target has none.
      if (t != 1) target.VertexNormals.Add(Normalized(V(static_cast<float>(t) + 2, i)));
    }
  }
  TMeshObject& empty = TMeshObject::CreateAttached(list);
  empty.MeshName = std::string(300, 'x');  // long string form
}

void ExpectSameModel(const TMeshObjectList& expected, const TMeshObjectList& actual) {
  // A failed ASSERT returns from this function at once, so the loop does not index past the end of
  // a shorter list.
  ASSERT_EQ(expected.Count(), actual.Count());
  for (int i = 0; i < expected.Count(); ++i) {
    SCOPED_TRACE("mesh object " + std::to_string(i));
    const TMeshObject& e = *expected.ItemAt(i);
    const TMeshObject& a = *actual.ItemAt(i);
    EXPECT_STREQ(e.ClassName(), a.ClassName());
    EXPECT_EQ(a.OwnerList(), &actual);
    EXPECT_EQ(e.MeshName, a.MeshName);
    EXPECT_EQ(e.IsShown, a.IsShown);
    EXPECT_TRUE(e.Positions == a.Positions);
    EXPECT_TRUE(e.VertexNormals == a.VertexNormals);
    EXPECT_TRUE(e.TexturePoints == a.TexturePoints);
    EXPECT_TRUE(e.LightMapPoints == a.LightMapPoints);
    EXPECT_TRUE(e.VertexColors == a.VertexColors);
    EXPECT_EQ(e.Layout, a.Layout);
    EXPECT_EQ(e.DrawOptions, a.DrawOptions);
    EXPECT_EQ(e.AuxSetIndexA(), a.AuxSetIndexA());
    EXPECT_EQ(e.AuxSetIndexB(), a.AuxSetIndexB());
    ASSERT_EQ(e.ExtraTextureSetCount(), a.ExtraTextureSetCount());
    for (int s = 0; s < e.ExtraTextureSetCount(); ++s)
      EXPECT_TRUE(e.ExtraTexturePoints(s) == a.ExtraTexturePoints(s));
    ASSERT_EQ(e.FaceGroupList.Count(), a.FaceGroupList.Count());
    for (int g = 0; g < e.FaceGroupList.Count(); ++g) {
      SCOPED_TRACE("face group " + std::to_string(g));
      const TFaceGroup& eg = *e.FaceGroupList.ItemAt(g);
      const TFaceGroup& ag = *a.FaceGroupList.ItemAt(g);
      EXPECT_STREQ(eg.ClassName(), ag.ClassName());
      EXPECT_EQ(ag.OwnerGroups(), &a.FaceGroupList);
      EXPECT_EQ(eg.MaterialKey, ag.MaterialKey);
      EXPECT_EQ(eg.LightMapSlot, ag.LightMapSlot);
      // A reference cast throws std::bad_cast if the group is of another kind. Below, the type of
      // the expected object selects the extra comparison, and a reference cast on the loaded one
      // demands the same type.
      const auto& ei = dynamic_cast<const TFGVertexIndexList&>(eg);
      const auto& ai = dynamic_cast<const TFGVertexIndexList&>(ag);
      EXPECT_TRUE(ei.PositionIndices == ai.PositionIndices);
      EXPECT_EQ(ei.Primitive, ai.Primitive);
      if (const auto* en = dynamic_cast<const TFGVertexNormalTexIndexList*>(&eg)) {
        const auto& an = dynamic_cast<const TFGVertexNormalTexIndexList&>(ag);
        EXPECT_TRUE(en->NormalIndexList == an.NormalIndexList);
        EXPECT_TRUE(en->TexturePointIndexList == an.TexturePointIndexList);
      }
      if (const auto* ec = dynamic_cast<const TFGIndexTexCoordList*>(&eg)) {
        EXPECT_TRUE(ec->CornerTexturePoints == dynamic_cast<const TFGIndexTexCoordList&>(ag).CornerTexturePoints);
      }
    }
    if (const auto* em = dynamic_cast<const TMorphableMeshObject*>(&e)) {
      const auto& am = dynamic_cast<const TMorphableMeshObject&>(a);
      ASSERT_EQ(em->TargetList.Count(), am.TargetList.Count());
      for (int t = 0; t < em->TargetList.Count(); ++t) {
        const TMeshMorphTarget& et = *em->TargetList.ItemAt(t);
        const TMeshMorphTarget& at = *am.TargetList.ItemAt(t);
        EXPECT_EQ(at.OwnerList(), &am.TargetList);
        EXPECT_EQ(et.MeshName, at.MeshName);
        EXPECT_TRUE(et.Positions == at.Positions);
        EXPECT_TRUE(et.VertexNormals == at.VertexNormals);
      }
    }
  }
}

}  // namespace paseo::test
