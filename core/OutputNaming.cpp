#include "OutputNaming.h"
