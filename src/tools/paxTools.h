// The tools library: everything of the process-wide tools object.
#pragma once

#include "paxAppPath.h"
#include "paxCodePage.h"
#include "paxErr.h"
#include "paxEventLoop.h"
#include "paxFile.h"
#include "paxIni.h"
#include "paxReg.h"
#include "paxRunError.h"
#include "paxText.h"
#include "paxWizard.h"
