#pragma once
// The camera's rays are the physics layer's rays, so a screen tap can be cast directly.
#include "engine/physics/Ray.h"
