#pragma once
// The part of an effect type that every style drawing through a renderer of its own shares: the
// renderer is made on demand (at precache, or by the first object made), kept while objects of
// the type live, dropped by a flush once none does, and brackets the type's drawing.
//
// Derived is the style's type (its renderer is made from it), Renderer the style's renderer with
// RenderBegin and RenderEnd. Both must be complete where the derived type's constructor and
// destructor are defined.

#include <memory>

#include "fx/fxprop.h"

template <class Derived, class Renderer>
class FXRenderedType : public FXPropertyType {
 public:
  using FXPropertyType::FXPropertyType;

  void Precache() override { Prepare(); }
  /// Drops the renderer while no object of the type lives.
  void Flush() override {
    if (m_objectCount == 0) m_renderer.reset();
  }
  void RenderBegin() const override {
    if (m_renderer != nullptr) m_renderer->RenderBegin();
  }
  void RenderEnd() const override {
    if (m_renderer != nullptr) m_renderer->RenderEnd();
  }

  /// What Precache does; objects call it as they are made.
  void Prepare() const {
    if (m_renderer == nullptr) m_renderer = std::make_unique<Renderer>(static_cast<const Derived&>(*this));
  }
  /// The renderer, or null before the first precache and after a flush.
  Renderer* GetRenderer() const { return m_renderer.get(); }
  int ObjectCount() const { return m_objectCount; }
  void ObjectAdded() const { ++m_objectCount; }
  void ObjectRemoved() const { --m_objectCount; }

 private:
  mutable std::unique_ptr<Renderer> m_renderer;
  mutable int m_objectCount = 0;
};
