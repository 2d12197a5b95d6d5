// The forest operations every search uses, in one include.
#pragma once

#include "core/context.h"
#include "core/copy.h"
#include "core/cuts.h"
#include "core/fatal.h"
#include "core/job.h"
#include "core/mates.h"
#include "core/reduce.h"
#include "core/sortall.h"
#include "core/traverse.h"
