#pragma once
// Vertex buffers in client memory addressed by handle, their planar descriptors, binding of
// a descriptor's streams to the client arrays, extra streams and vertex attributes. Buffer
// objects are never created; their slots do nothing.
//
// A handle not in the map is refused (false or null) and changes nothing; handles are never
// reused, and a new attachment forgets every buffer.

/// Frees every buffer (at each attachment); the handle counter keeps counting.
void rglStartupVertexBuffer();
