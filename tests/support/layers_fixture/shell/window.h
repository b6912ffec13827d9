#pragma once

#include "kit/button.h"
