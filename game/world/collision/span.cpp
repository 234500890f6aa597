#include "game/world/collision/span.h"

namespace Collision {

bool Intersect(const Proxy& a, const Proxy& b) {
  if (a.groupId != 0 && a.groupId == b.groupId) return false;
  if ((a.maskBits & b.categoryBits) == 0 && (b.maskBits & a.categoryBits) == 0) return false;
  const AABB& p = a.bounds;
  const AABB& q = b.bounds;
  if (p.min.x > q.max.x || q.min.x > p.max.x) return false;
  if (p.min.y > q.max.y || q.min.y > p.max.y) return false;
  if (p.min.z > q.max.z || q.min.z > p.max.z) return false;
  return true;
}

bool Intersect(const Proxy& proxy, const Sphere& sphere, uint32_t mask) {
  if ((mask & proxy.categoryBits) == 0) return false;
  return Intersect(proxy.bounds, sphere);
}

bool Intersect(const Proxy& proxy, const Segment& segment, uint32_t mask) {
  if ((mask & proxy.categoryBits) == 0) return false;
  return Intersect(proxy.bounds, segment);
}

namespace Internal {

namespace {

// The links, list head and sort key of one axis: 0 is X, 1 is Z.
template <int Axis>
struct Links {
  static Span::Proxy*& Prev(Span::Proxy* p) { return Axis == 0 ? p->prevX : p->prevZ; }
  static Span::Proxy*& Next(Span::Proxy* p) { return Axis == 0 ? p->nextX : p->nextZ; }
  static float Min(const Span::Proxy* p) { return Axis == 0 ? p->bounds.min.x : p->bounds.min.z; }
};

// Links proxy after `after`, or at the head when after is null.
template <int Axis>
void LinkAfter(Span::Proxy*& head, Span::Proxy* after, Span::Proxy* proxy) {
  using L = Links<Axis>;
  Span::Proxy* next = after ? L::Next(after) : head;
  L::Prev(proxy) = after;
  L::Next(proxy) = next;
  if (next) L::Prev(next) = proxy;
  if (after) {
    L::Next(after) = proxy;
  } else {
    head = proxy;
  }
}

}  // namespace

Span::Proxy::~Proxy() {
  if (span) {
    span->Unlink<0>(this);
    span->Unlink<1>(this);
  }
}

void Span::Proxy::Update(const AABB& box) {
  bounds = box;
  span->UpdateAxis<0>(this);
  span->UpdateAxis<1>(this);
}

std::unique_ptr<Span::Proxy> Span::CreateProxy(const AABB& box, void* user) {
  auto proxy = std::make_unique<Proxy>();
  proxy->bounds = box;
  proxy->user = user;
  proxy->span = this;
  InsertObject<0>(proxy.get());
  InsertObject<1>(proxy.get());
  return proxy;
}

template <int Axis>
void Span::InsertObject(Proxy* proxy) {
  using L = Links<Axis>;
  Proxy*& head = Axis == 0 ? m_headX : m_headZ;
  const float key = L::Min(proxy);
  Proxy* after = nullptr;
  for (Proxy* p = head; p && L::Min(p) < key; p = L::Next(p)) after = p;
  LinkAfter<Axis>(head, after, proxy);
}

template <int Axis>
void Span::Unlink(Proxy* proxy) {
  using L = Links<Axis>;
  Proxy*& head = Axis == 0 ? m_headX : m_headZ;
  Proxy* prev = L::Prev(proxy);
  Proxy* next = L::Next(proxy);
  if (prev) {
    L::Next(prev) = next;
  } else if (head == proxy) {
    head = next;
  }
  if (next) L::Prev(next) = prev;
  L::Prev(proxy) = nullptr;
  L::Next(proxy) = nullptr;
}

template <int Axis>
void Span::UpdateAxis(Proxy* proxy) {
  using L = Links<Axis>;
  Proxy*& head = Axis == 0 ? m_headX : m_headZ;
  const float key = L::Min(proxy);
  Proxy* prev = L::Prev(proxy);
  Proxy* next = L::Next(proxy);
  if ((!prev || key >= L::Min(prev)) && (!next || key <= L::Min(next))) return;
  Unlink<Axis>(proxy);
  Proxy* after = prev;
  while (after && L::Min(after) > key) after = L::Prev(after);
  for (Proxy* p = after ? L::Next(after) : head; p && L::Min(p) < key; p = L::Next(p)) after = p;
  LinkAfter<Axis>(head, after, proxy);
}

}  // namespace Internal
}  // namespace Collision
