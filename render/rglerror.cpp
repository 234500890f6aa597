/*
 * Holds a single pending error text: a later rglSetError overwrites an unread one, and reading
 * empties it.
 */
#include "render/rglerror.h"

namespace {
std::string errorString;
}

void rglSetError(const char* name, const char* message) {
  errorString = name ? name : "";
  errorString += " : ";
  errorString += message ? message : "";
}

void rglGetError(std::string& text) {
  text = errorString;
  errorString.clear();
}

void rglSetGamma(float) {}

float rglGetGamma() { return 1.0f; }
