#include "model/mesh/meshfactory.h"

#include "model/mesh/parentmesh.h"
#include "model/mesh/vertexarray.h"

void meshRegisterMakers() {
  Constructor::Makers makers;
  makers.meshInstance = [] { return new MeshInstance(); };
  makers.basicMesh = [] { return new BasicMesh(); };
  makers.vertexArray = [] { return new VertexArray(); };
  makers.multiMesh = [] { return new MultiMesh(); };
  makers.parentMesh = [] { return new ParentMesh(); };
  makers.material = [] { return new Material(); };
  Constructor::setMakers(makers);
}
