#pragma once

// The platform's DirectShow declarations, in the order that they need.

#include "platform/Com.h"

// Otherwise <dshow.h> turns the C library's string functions into errors for every later header.
#define NO_DSHOW_STRSAFE
#include <dshow.h>
#include <dvdmedia.h>
