/*
 * Registers the component, whose whole behaviour is inline in its header.
 */
#include "game/Production/MachineTrigger.h"

CF_REGISTER_COMPONENT(MachineTrigger);
