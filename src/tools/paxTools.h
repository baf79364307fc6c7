// The tools library: everything of the process-wide tools object.
#pragma once

#include "paxCodePage.h"
#include "paxErr.h"
#include "paxEventLoop.h"
#include "paxFile.h"
#include "paxRunError.h"
#include "paxText.h"
