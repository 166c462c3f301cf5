#pragma once

#include "nowplaying/Track.h"
