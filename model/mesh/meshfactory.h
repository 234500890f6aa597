#pragma once
// Registers the model layer's makers with the render core's factory (Constructor), so that
// meshes, instances, materials and vertex arrays can be created through it. Call once at
// start-up, after which the factory's create operations answer objects of this layer.

void meshRegisterMakers();
