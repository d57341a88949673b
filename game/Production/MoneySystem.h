#pragma once
// The money balance lives in game/Production/Money/, a library of its own low in the folder order
// so that game flow, services and upgrades can read it. Include that header in new code.
#include "game/Production/Money/MoneySystem.h"
