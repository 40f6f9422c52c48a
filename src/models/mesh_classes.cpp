/*
 * Registers the mesh object, morph target and face group classes under their static class names,
 * so that archives can create them by name.
 */
#include "models/mesh_classes.h"

#include "archive/persistent_object.h"
#include "models/morphable_mesh_object.h"

namespace paseo {

void RegisterMeshClasses() {
  TClassRegistry<TPersistentObject>& classes = PersistentClasses();
  classes.Register<TSkeletonMeshObject>(TSkeletonMeshObject::StaticClassName());
  classes.Register<TMeshObject>(TMeshObject::StaticClassName());
  classes.Register<TMeshMorphTarget>(TMeshMorphTarget::StaticClassName());
  classes.Register<TMorphableMeshObject>(TMorphableMeshObject::StaticClassName());
  // TFaceGroup itself is not entered because it is abstract and cannot be created.
  classes.Register<TFGVertexIndexList>(TFGVertexIndexList::StaticClassName());
  classes.Register<TFGVertexNormalTexIndexList>(TFGVertexNormalTexIndexList::StaticClassName());
  classes.Register<TFGIndexTexCoordList>(TFGIndexTexCoordList::StaticClassName());
}

}  // namespace paseo
