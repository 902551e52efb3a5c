// Library: the definition of a document offset's line and column, which the
// document module owns (its window counts them on the way).
#pragma once

#include "document/text_position.h"
