#pragma once
// The back end's error text and the device-level settings that need no context. Back-end
// operations never fail loudly: misuse sets one error text, "<name> : <message>", which the
// table's getError hands out once, and the operation goes on with a fallback value.

#include <string>

/// Sets the error text to name, " : ", message (either may be null: taken as empty).
void rglSetError(const char* name, const char* message);
/// Copies the error text into text and clears it (slot getError).
void rglGetError(std::string& text);

/// Does nothing: the gamma is never changed (slot setGamma).
void rglSetGamma(float gamma);
/// Always 1 (slot getGamma).
float rglGetGamma();
