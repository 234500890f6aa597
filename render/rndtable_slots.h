#pragma once
// The slots of the rendering table, in their fixed order (code built against the table
// addresses each operation by its slot, so the order never changes).
//
// VR2_RND_SLOT(index, slot name, operation, result, parameters, arguments, BUILT|STANDIN)
// VR2_RND_EMPTY(index) for the two slots that hold nothing.
// An operation marked STANDIN belongs to a part of the back end that is not in this build:
// its stand-in sets the error text and answers a zero result.

#define VR2_RND_SLOTS(VR2_RND_SLOT, VR2_RND_EMPTY) \
  VR2_RND_SLOT(0, attachToWindow, rglAttachToWindow, bool, (unsigned int const& a0, unsigned int const* a1, unsigned int a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(1, detachFromWindow, rglDetachFromWindow, bool, (), (), BUILT) \
  VR2_RND_SLOT(2, getPixelFormat, rglGetPixelFormat, void, (PixelFormatDescriptor* a0), (a0), BUILT) \
  VR2_RND_SLOT(3, enumerateDevices, rglEnumerateDevices, const std::vector<rndloDevice>&, (), (), BUILT) \
  VR2_RND_SLOT(4, selectDevice, rglSelectDevice, bool, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(5, freeDevice, rglFreeDevice, bool, (), (), BUILT) \
  VR2_RND_SLOT(6, getError, rglGetError, void, (std::string& a0), (a0), BUILT) \
  VR2_RND_SLOT(7, getString, rglGetString, const char*, (IdentifierString a0), (a0), BUILT) \
  VR2_RND_SLOT(8, setClearColour, rglSetClearColour, void, (vector4 const& a0), (a0), BUILT) \
  VR2_RND_SLOT(9, getClearColour, rglGetClearColour, vector4, (), (), BUILT) \
  VR2_RND_SLOT(10, setClearDepth, rglSetClearDepth, void, (float a0), (a0), BUILT) \
  VR2_RND_SLOT(11, getClearDepth, rglGetClearDepth, float, (), (), BUILT) \
  VR2_RND_SLOT(12, setClearStencil, rglSetClearStencil, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(13, getClearStencil, rglGetClearStencil, unsigned int, (), (), BUILT) \
  VR2_RND_SLOT(14, clearBuffers, rglClearBuffers, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(15, setVertexColour, rglSetVertexColour, void, (vector4 const& a0), (a0), BUILT) \
  VR2_RND_SLOT(16, getVertexColour, rglGetVertexColour, vector4, (), (), BUILT) \
  VR2_RND_SLOT(17, setViewport, rglSetViewport, void, (int a0, int a1, int a2, int a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(18, getViewport, rglGetViewport, void, (int* a0, int* a1, int* a2, int* a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(19, setMatrixMode, rglSetMatrixMode, MatrixMode, (MatrixMode a0), (a0), BUILT) \
  VR2_RND_SLOT(20, getMatrixMode, rglGetMatrixMode, MatrixMode, (), (), BUILT) \
  VR2_RND_SLOT(21, setIdentity, rglSetIdentity, void, (), (), BUILT) \
  VR2_RND_SLOT(22, setMatrix, rglSetMatrix, void, (matrix4 const& a0), (a0), BUILT) \
  VR2_RND_SLOT(23, getMatrix, rglGetMatrix, void, (matrix4& a0), (a0), BUILT) \
  VR2_RND_SLOT(24, pushMatrix, rglPushMatrix, void, (), (), BUILT) \
  VR2_RND_SLOT(25, popMatrix, rglPopMatrix, void, (), (), BUILT) \
  VR2_RND_SLOT(26, multMatrix, rglMultMatrix, void, (matrix4 const& a0), (a0), BUILT) \
  VR2_RND_SLOT(27, multTranslate, rglMultTranslate, void, (float a0, float a1, float a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(28, multRotation, rglMultRotation, void, (float a0, float a1, float a2, float a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(29, multScale, rglMultScale, void, (float a0, float a1, float a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(30, genIdentity, rglGenIdentity, void, (matrix4& a0), (a0), BUILT) \
  VR2_RND_SLOT(31, genRotation, rglGenRotation, void, (matrix4& a0, vector3 const& a1, float a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(32, genPerspectiveWindow, rglGenPerspectiveWindow, void, (matrix4& a0, float a1, float a2, float a3, float a4, vector4& a5), (a0, a1, a2, a3, a4, a5), BUILT) \
  VR2_RND_SLOT(33, genPerspective, rglGenPerspective, void, (matrix4& a0, float a1, float a2, float a3, float a4), (a0, a1, a2, a3, a4), BUILT) \
  VR2_RND_SLOT(34, genOrthographic, rglGenOrthographic, void, (matrix4& a0, float a1, float a2, float a3, float a4, float a5, float a6), (a0, a1, a2, a3, a4, a5, a6), BUILT) \
  VR2_RND_SLOT(35, multPerspective, rglMultPerspective, void, (float a0, float a1, float a2, float a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(36, multOrthographic, rglMultOrthographic, void, (float a0, float a1, float a2, float a3, float a4, float a5), (a0, a1, a2, a3, a4, a5), BUILT) \
  VR2_RND_SLOT(37, multOrthographic2D, rglMultOrthographic2D, void, (float a0, float a1, float a2, float a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(38, multLookAt, rglMultLookAt, void, (vector3 const& a0, vector3 const& a1, vector3 const& a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(39, genLookAt, rglGenLookAt, void, (matrix4& a0, vector3 const& a1, vector3 const& a2, vector3 const& a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(40, renderPrimitive, rglRenderPrimitive, void, (PrimitiveType a0, int a1, FatVertex const* a2, unsigned int a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(41, renderIndexedPrimitive, rglRenderIndexedPrimitive, void, (PrimitiveType a0, int a1, FatVertex const* a2, int const* a3, unsigned int a4), (a0, a1, a2, a3, a4), BUILT) \
  VR2_RND_SLOT(42, renderVertexArray, rglRenderVertexArray, bool, (PrimitiveType a0, int a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(43, renderIndexedVertexArray, rglRenderIndexedVertexArray, bool, (PrimitiveType a0, int a1, int const* a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(44, createVertexBuffer, rglCreateVertexBuffer, unsigned int, (unsigned int a0, int a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(45, releaseVertexBuffer, rglReleaseVertexBuffer, bool, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(46, lockVertexBuffer, rglLockVertexBuffer, VertexBufferDescriptor*, (unsigned int a0, int a1, int a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(47, unlockVertexBuffer, rglUnlockVertexBuffer, bool, (unsigned int a0, int a1, int a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(48, applyVertexBuffer, rglApplyVertexBuffer, bool, (unsigned int a0, int a1, int a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(49, applyVertexBufferWithMask, rglApplyVertexBufferWithMask, bool, (unsigned int a0, unsigned int a1, int a2, int a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(50, reapplyVertexBuffer, rglReapplyVertexBuffer, bool, (unsigned int a0, unsigned int a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(51, unapplyVertexBuffer, rglUnapplyVertexBuffer, bool, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(52, applyVertexStream, rglApplyVertexStream, bool, (unsigned int a0, void const* a1, int a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(53, unapplyVertexStream, rglUnapplyVertexStream, bool, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(54, rawPrimitive, rglRawPrimitive, void, (bool a0, PrimitiveType a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(55, rawSvertex, rglRawSvertex, void, (float a0, float a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(56, rawVertexv, rglRawVertexv, void, (vector3 const& a0), (a0), BUILT) \
  VR2_RND_SLOT(57, rawNormalv, rglRawNormalv, void, (vector3 const& a0), (a0), BUILT) \
  VR2_RND_SLOT(58, rawUVv, rglRawUVv, void, (vector2 const& a0), (a0), BUILT) \
  VR2_RND_SLOT(59, rawMultiUVv, rglRawMultiUVv, void, (int a0, vector2 const& a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(60, rawElement, rglRawElement, void, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(61, genLists, rglGenLists, int, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(62, beginList, rglBeginList, void, (int a0, DisplayListOp a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(63, endList, rglEndList, void, (), (), BUILT) \
  VR2_RND_SLOT(64, delLists, rglDelLists, void, (int a0, int a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(65, setListBase, rglSetListBase, void, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(66, callList, rglCallList, void, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(67, callLists, rglCallLists, void, (int a0, unsigned char const* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(68, resetState, rglResetState, void, (), (), BUILT) \
  VR2_RND_SLOT(69, setDefaultState, rglSetDefaultState, void, (), (), BUILT) \
  VR2_RND_SLOT(70, setDefaultCaps, rglSetDefaultCaps, void, (), (), BUILT) \
  VR2_RND_SLOT(71, dumpState, rglDumpState, void, (char const* a0, FILE* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(72, captureState, rglCaptureState, void, (glState* a0), (a0), BUILT) \
  VR2_RND_EMPTY(73) \
  VR2_RND_SLOT(74, setCap, rglSetCap, bool, (unsigned int a0, bool a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(75, getCap, rglGetCap, bool, (BooleanCap a0), (a0), BUILT) \
  VR2_RND_SLOT(76, restoreCaps, rglRestoreCaps, bool, (CapChanges* a0), (a0), BUILT) \
  VR2_RND_SLOT(77, ensureCaps, rglEnsureCaps, bool, (BooleanCap const* a0, CapChanges* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(78, setDepthWrite, rglSetDepthWrite, void, (bool a0), (a0), BUILT) \
  VR2_RND_SLOT(79, getDepthWrite, rglGetDepthWrite, bool, (), (), BUILT) \
  VR2_RND_SLOT(80, setColourWrite, rglSetColourWrite, void, (bool a0, bool a1, bool a2, bool a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(81, getColourWrite, rglGetColourWrite, bool, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(82, setDepthFunc, rglSetDepthFunc, void, (ComparisonFunc a0), (a0), BUILT) \
  VR2_RND_SLOT(83, getDepthFunc, rglGetDepthFunc, ComparisonFunc, (), (), BUILT) \
  VR2_RND_SLOT(84, setSrcBlend, rglSetSrcBlend, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(85, getSrcBlend, rglGetSrcBlend, unsigned int, (), (), BUILT) \
  VR2_RND_SLOT(86, setDestBlend, rglSetDestBlend, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(87, getDestBlend, rglGetDestBlend, unsigned int, (), (), BUILT) \
  VR2_RND_SLOT(88, setAlphaFunc, rglSetAlphaFunc, void, (ComparisonFunc a0), (a0), BUILT) \
  VR2_RND_SLOT(89, getAlphaFunc, rglGetAlphaFunc, ComparisonFunc, (), (), BUILT) \
  VR2_RND_SLOT(90, setAlphaRef, rglSetAlphaRef, void, (float a0), (a0), BUILT) \
  VR2_RND_SLOT(91, getAlphaRef, rglGetAlphaRef, float, (), (), BUILT) \
  VR2_RND_SLOT(92, canUse, rglCanUse, bool, (BooleanCap a0, bool a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(93, isEmulated, rglIsEmulated, bool, (BooleanCap a0), (a0), BUILT) \
  VR2_RND_SLOT(94, setPolyFill, rglSetPolyFill, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(95, getPolyFill, rglGetPolyFill, unsigned int, (), (), BUILT) \
  VR2_RND_SLOT(96, setCullMode, rglSetCullMode, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(97, getCullMode, rglGetCullMode, unsigned int, (), (), BUILT) \
  VR2_RND_SLOT(98, setLineWidth, rglSetLineWidth, void, (float a0), (a0), BUILT) \
  VR2_RND_SLOT(99, getLineWidth, rglGetLineWidth, float, (), (), BUILT) \
  VR2_RND_SLOT(100, setPointSize, rglSetPointSize, void, (float a0), (a0), BUILT) \
  VR2_RND_SLOT(101, getPointSize, rglGetPointSize, float, (), (), BUILT) \
  VR2_RND_SLOT(102, setPolygonOffset, rglSetPolygonOffset, void, (float a0, float a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(103, getPolygonOffset, rglGetPolygonOffset, void, (float* a0, float* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(104, reapplyState, rglReapplyState, void, (), (), BUILT) \
  VR2_RND_SLOT(105, setStencilMask, rglSetStencilMask, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(106, setStencilFunc, rglSetStencilFunc, void, (ComparisonFunc a0, unsigned int a1, unsigned int a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(107, setStencilOp, rglSetStencilOp, void, (StencilOp a0, StencilOp a1, StencilOp a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(108, setTextureTarget, rglSetTextureTarget, TextureTarget, (TextureTarget a0), (a0), BUILT) \
  VR2_RND_SLOT(109, getTextureTarget, rglGetTextureTarget, TextureTarget, (), (), BUILT) \
  VR2_RND_SLOT(110, getNumTextureUnits, rglGetNumTextureUnits, unsigned int, (), (), BUILT) \
  VR2_RND_SLOT(111, setTextureUnit, rglSetTextureUnit, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(112, getTextureUnit, rglGetTextureUnit, unsigned int, (), (), BUILT) \
  VR2_RND_SLOT(113, genTextures, rglGenTextures, void, (int a0, unsigned long* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(114, delTextures, rglDelTextures, void, (int a0, unsigned long* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(115, bindTexture, rglBindTexture, void, (unsigned long a0), (a0), BUILT) \
  VR2_RND_SLOT(116, bindTextureToTextureUnit, rglBindTextureToTextureUnit, void, (int a0, unsigned long a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(117, copyTextureData, rglCopyTextureData, void, (TextureFormat a0, int a1, int a2, int a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(118, copySubTextureData, rglCopySubTextureData, void, (TextureFormat a0, int a1, int a2, int a3, int a4, int a5), (a0, a1, a2, a3, a4, a5), BUILT) \
  VR2_RND_SLOT(119, setTextureData, rglSetTextureData, void, (TextureFormat a0, int a1, int a2, int a3, int a4, void const* a5, unsigned int& a6), (a0, a1, a2, a3, a4, a5, a6), BUILT) \
  VR2_RND_SLOT(120, setSubTextureData, rglSetSubTextureData, void, (TextureFormat a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7, void const* a8, unsigned int& a9), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9), BUILT) \
  VR2_RND_SLOT(121, setTextureUnitMode, rglSetTextureUnitMode, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(122, getTextureUnitMode, rglGetTextureUnitMode, TextureMode, (), (), BUILT) \
  VR2_RND_SLOT(123, setTextureFilter, rglSetTextureFilter, void, (TextureFilter a0, TextureFilter a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(124, setTextureWrap, rglSetTextureWrap, void, (TextureWrap a0, TextureWrap a1, TextureWrap a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(125, setTextureAnisotropy, rglSetTextureAnisotropy, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(126, setTextureMaxLevel, rglSetTextureMaxLevel, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(127, setTextureBaseLevel, rglSetTextureBaseLevel, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(128, setTexturePriority, rglSetTexturePriority, void, (unsigned long a0, float a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(129, setTexgenMode, rglSetTexgenMode, void, (unsigned int a0, TexgenMode a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(130, getTexgenMode, rglGetTexgenMode, TexgenMode, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(131, setTexgenPlane, rglSetTexgenPlane, void, (unsigned int a0, bool a1, vector4 const& a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(132, textureWalk, rglTextureWalk, unsigned long, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(133, setTextureBias, rglSetTextureBias, float, (float a0), (a0), BUILT) \
  VR2_RND_SLOT(134, getTextureBias, rglGetTextureBias, float, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(135, getMaxTextureBias, rglGetMaxTextureBias, float, (), (), BUILT) \
  VR2_RND_SLOT(136, setTextureQuality, rglSetTextureQuality, float, (float a0), (a0), BUILT) \
  VR2_RND_SLOT(137, getTextureQuality, rglGetTextureQuality, float, (), (), BUILT) \
  VR2_RND_SLOT(138, displayFrame, rglDisplayFrame, void, (), (), BUILT) \
  VR2_RND_SLOT(139, beginFrame, rglBeginFrame, void, (), (), BUILT) \
  VR2_RND_SLOT(140, endFrame, rglEndFrame, void, (), (), BUILT) \
  VR2_RND_SLOT(141, setLight, rglSetLight, bool, (int a0, bool a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(142, getLight, rglGetLight, bool, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(143, setLightPosition, rglSetLightPosition, void, (int a0, vector4 const& a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(144, getLightPosition, rglGetLightPosition, vector4, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(145, setMaterialProperty, rglSetMaterialProperty, void, (unsigned int a0, vector4 const& a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(146, getMaterialProperty, rglGetMaterialProperty, vector4, (MaterialProperty a0), (a0), BUILT) \
  VR2_RND_SLOT(147, setLightProperty, rglSetLightProperty, void, (int a0, MaterialProperty a1, vector4 const& a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(148, setLightPropertyf, rglSetLightPropertyf, void, (int a0, LightProperty a1, float a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(149, setMaterialSide, rglSetMaterialSide, MaterialSide, (MaterialSide a0), (a0), BUILT) \
  VR2_RND_SLOT(150, getMaterialSide, rglGetMaterialSide, MaterialSide, (), (), BUILT) \
  VR2_RND_SLOT(151, setTwoSidedLighting, rglSetTwoSidedLighting, bool, (bool a0), (a0), BUILT) \
  VR2_RND_SLOT(152, getTwoSidedLighting, rglGetTwoSidedLighting, bool, (), (), BUILT) \
  VR2_RND_SLOT(153, getSceneAmbient, rglGetSceneAmbient, void, (vector4& a0), (a0), BUILT) \
  VR2_RND_SLOT(154, setSceneAmbient, rglSetSceneAmbient, void, (vector4 const& a0), (a0), BUILT) \
  VR2_RND_SLOT(155, setFog, rglSetFog, void, (FogParam const& a0), (a0), BUILT) \
  VR2_RND_SLOT(156, getFog, rglGetFog, const FogParam*, (), (), BUILT) \
  VR2_RND_SLOT(157, getPixels, rglGetPixels, void, (int a0, int a1, int a2, int a3, PixelFormat a4, int a5, void* a6), (a0, a1, a2, a3, a4, a5, a6), BUILT) \
  VR2_RND_SLOT(158, initializeGlare, rglInitializeGlare, void, (unsigned int a0, unsigned int a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(159, finalizeGlare, rglFinalizeGlare, void, (), (), BUILT) \
  VR2_RND_SLOT(160, renderGlare, rglRenderGlare, void, (float a0), (a0), BUILT) \
  VR2_RND_SLOT(161, combinerParameteriv, rglCombinerParameteriv, void, (unsigned int a0, int const* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(162, combinerParameterfv, rglCombinerParameterfv, void, (unsigned int a0, float const* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(163, combinerParameterf, rglCombinerParameterf, void, (unsigned int a0, float a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(164, combinerParameteri, rglCombinerParameteri, void, (unsigned int a0, unsigned int a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(165, combinerInput, rglCombinerInput, void, (unsigned int a0, unsigned int a1, unsigned int a2, unsigned int a3, unsigned int a4, unsigned int a5), (a0, a1, a2, a3, a4, a5), BUILT) \
  VR2_RND_SLOT(166, combinerOutput, rglCombinerOutput, void, (unsigned int a0, unsigned int a1, unsigned int a2, unsigned int a3, unsigned int a4, unsigned int a5, unsigned int a6, bool a7, bool a8, bool a9), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9), BUILT) \
  VR2_RND_SLOT(167, finalCombinerInput, rglFinalCombinerInput, void, (unsigned int a0, unsigned int a1, unsigned int a2, unsigned int a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(168, getCombinerInputParameterfv, rglGetCombinerInputParameterfv, void, (CombinerStage a0, unsigned int a1, CombinerVariable a2, CombinerInputParam a3, float* a4), (a0, a1, a2, a3, a4), BUILT) \
  VR2_RND_SLOT(169, getCombinerInputParameteriv, rglGetCombinerInputParameteriv, void, (CombinerStage a0, unsigned int a1, CombinerVariable a2, CombinerInputParam a3, int* a4), (a0, a1, a2, a3, a4), BUILT) \
  VR2_RND_SLOT(170, getCombinerOutputParameterfv, rglGetCombinerOutputParameterfv, void, (CombinerStage a0, unsigned int a1, CombinerOutputParam a2, float* a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(171, getCombinerOutputParameteriv, rglGetCombinerOutputParameteriv, void, (CombinerStage a0, unsigned int a1, CombinerOutputParam a2, int* a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(172, getFinalCombinerInputParameterfv, rglGetFinalCombinerInputParameterfv, void, (CombinerVariable a0, CombinerInputParam a1, float* a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(173, getFinalCombinerInputParameteriv, rglGetFinalCombinerInputParameteriv, void, (CombinerVariable a0, CombinerInputParam a1, int* a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(174, setCombineSource, rglSetCombineSource, void, (unsigned int a0, unsigned int a1, unsigned int a2, unsigned int a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(175, setCombineFunction, rglSetCombineFunction, void, (unsigned int a0, unsigned int a1, float a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(176, disableArrayElement, rglDisableArrayElement, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(177, enableArrayElement, rglEnableArrayElement, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(178, combinerStageParameterfv, rglCombinerStageParameterfv, void, (unsigned int a0, unsigned int a1, float const* a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(179, getCombinerStageParameterfv, rglGetCombinerStageParameterfv, void, (CombinerStage a0, CombinerConstColor a1, float* a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(180, areStatsEnabled, rglAreStatsEnabled, bool, (), (), BUILT) \
  VR2_RND_SLOT(181, getStat, rglGetStat, int, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(182, clearStat, rglClearStat, void, (int a0), (a0), BUILT) \
  VR2_RND_SLOT(183, clearAllStats, rglClearAllStats, void, (), (), BUILT) \
  VR2_RND_SLOT(184, progamString, rglProgamString, bool, (eProgramType a0, char const* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(185, genPrograms, rglGenPrograms, void, (unsigned int a0, unsigned int* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(186, bindProgram, rglBindProgram, void, (eProgramType a0, unsigned int a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(187, deletePrograms, rglDeletePrograms, void, (unsigned int a0, unsigned int const* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(188, isProgram, rglIsProgram, bool, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(189, setProgramEnvironmentVar, rglSetProgramEnvironmentVar, void, (eProgramType a0, unsigned int a1, vector4 const& a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(190, setProgramLocalVar, rglSetProgramLocalVar, void, (eProgramType a0, unsigned int a1, vector4 const& a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(191, getProgramEnvironmentVar, rglGetProgramEnvironmentVar, void, (eProgramType a0, unsigned int a1, vector4& a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(192, getProgramLocalVar, rglGetProgramLocalVar, void, (eProgramType a0, unsigned int a1, vector4& a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(193, getProgramInformation, rglGetProgramInformation, void, (eProgramType a0, eProgramQuerey a1, int* a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(194, programStringIsNative, rglProgramStringIsNative, bool, (eProgramType a0, char const* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(195, vertexAttributePointer, rglVertexAttributePointer, void, (unsigned int a0, int a1, unsigned int a2, bool a3, unsigned long a4, void const* a5), (a0, a1, a2, a3, a4, a5), BUILT) \
  VR2_RND_SLOT(196, enableVertexAttribute, rglEnableVertexAttribute, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(197, disableVertexAttribute, rglDisableVertexAttribute, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(198, pushAttrib, rglPushAttrib, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(199, popAttrib, rglPopAttrib, void, (), (), BUILT) \
  VR2_RND_SLOT(200, pushClientAttrib, rglPushClientAttrib, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(201, popClientAttrib, rglPopClientAttrib, void, (), (), BUILT) \
  VR2_RND_SLOT(202, getInteger, rglGetInteger, void, (SystemSetting a0, int& a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(203, clipPlane, rglClipPlane, void, (ClipPlane a0, float* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(204, checkDefaultState, rglCheckDefaultState, void, (char const* a0, DefaultOpenGLState a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(205, scissor, rglScissor, void, (int a0, int a1, unsigned int a2, unsigned int a3), (a0, a1, a2, a3), BUILT) \
  VR2_RND_SLOT(206, createPbuffer, rglCreatePbuffer, PBuffer*, (unsigned int a0, unsigned int a1, PBufferTexture a2, unsigned int a3, unsigned int a4), (a0, a1, a2, a3, a4), BUILT) \
  VR2_RND_SLOT(207, destroyPbuffer, rglDestroyPbuffer, void, (PBuffer* a0), (a0), BUILT) \
  VR2_RND_SLOT(208, applyContext, rglApplyContext, bool, (PBuffer** a0), (a0), BUILT) \
  VR2_RND_SLOT(209, unapplyContext, rglUnapplyContext, bool, (PBuffer* a0), (a0), BUILT) \
  VR2_RND_SLOT(210, bindAsTexture, rglBindAsTexture, bool, (PBuffer& a0, PBufferTexture a1, bool a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(211, unbindAsTexture, rglUnbindAsTexture, void, (PBuffer& a0, PBufferTexture a1), (a0, a1), BUILT) \
  VR2_RND_EMPTY(212) \
  VR2_RND_SLOT(213, setVSync, rglSetVSync, void, (bool a0), (a0), BUILT) \
  VR2_RND_SLOT(214, setCombineColour, rglSetCombineColour, void, (vector4 const& a0), (a0), BUILT) \
  VR2_RND_SLOT(215, setCombineColourForTextureUnit, rglSetCombineColourForTextureUnit, void, (unsigned int a0, vector4 const& a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(216, getCombineColour, rglGetCombineColour, vector4, (), (), BUILT) \
  VR2_RND_SLOT(217, fillVertexBufferDescriptor, rglFillVertexBufferDescriptor, void, (unsigned int a0, int a1, int& a2, int& a3, VertexBufferDescriptor& a4), (a0, a1, a2, a3, a4), BUILT) \
  VR2_RND_SLOT(218, setVertexBufferDescriptorBase, rglSetVertexBufferDescriptorBase, void, (VertexBufferDescriptor& a0, void* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(219, createVBO, rglCreateVBO, unsigned int, (), (), BUILT) \
  VR2_RND_SLOT(220, deleteVBO, rglDeleteVBO, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(221, isValidVBO, rglIsValidVBO, bool, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(222, bindVBO, rlgBindVBO, void, (unsigned int a0), (a0), BUILT) \
  VR2_RND_SLOT(223, setDataVBO, rglSetDataVBO, void, (unsigned long a0, void const* a1, VertexBufferObjectUsage a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(224, setSubDataVBO, rglSetSubDataVBO, void, (unsigned long a0, unsigned long a1, void const* a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(225, getSubDataVBO, rglGetSubDataVBO, void, (unsigned long a0, unsigned long a1, void* a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(226, mapVBO, rglMapVBO, void*, (VertexBufferObjectAccess a0), (a0), BUILT) \
  VR2_RND_SLOT(227, unMapVBO, rglUnMapVBO, bool, (), (), BUILT) \
  VR2_RND_SLOT(228, getBufferParameterivVBO, rglGetBufferParameterivVBO, void, (VertexBufferObjectPName a0, int* a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(229, getBufferPointervVBO, rglGetBufferPointervVBO, void, (VertexBufferObjectPName a0, void** a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(230, applyVBO, rglApplyVBO, void, (unsigned int a0, VertexBufferDescriptor const& a1, int a2, int a3, bool a4), (a0, a1, a2, a3, a4), BUILT) \
  VR2_RND_SLOT(231, reapplyVBO, rglReapplyVBO, void, (unsigned int a0, VertexBufferDescriptor const& a1), (a0, a1), BUILT) \
  VR2_RND_SLOT(232, getFunctionName, rglGetFunctionName, const char*, (long a0), (a0), BUILT) \
  VR2_RND_SLOT(233, getVersion, rglGetVersion, float, (unsigned int& a0, unsigned int& a1, unsigned int& a2), (a0, a1, a2), BUILT) \
  VR2_RND_SLOT(234, needNewerDriver, rglNeedNewerDriver, bool, (), (), BUILT) \
  VR2_RND_SLOT(235, workedAroundBadDrivers, rglWorkedAroundBadDrivers, bool, (), (), BUILT) \
  VR2_RND_SLOT(236, disabledEmulatedFeatures, rglDisabledEmulatedFeatures, bool, (), (), BUILT) \
  VR2_RND_SLOT(237, cardIsPCI, rglCardIsPCI, bool, (), (), BUILT) \
  VR2_RND_SLOT(238, meetsMinSpec, rglMeetsMinSpec, bool, (eMinSpec a0), (a0), BUILT) \
  VR2_RND_SLOT(239, setGamma, rglSetGamma, void, (float a0), (a0), BUILT) \
  VR2_RND_SLOT(240, getGamma, rglGetGamma, float, (), (), BUILT) \
  VR2_RND_SLOT(241, setCanUse, rglSetCanUse, void, (BooleanCap a0, bool a1), (a0, a1), BUILT)

