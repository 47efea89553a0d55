#pragma once

#include "app/MainListAccess.h"
class Modif {
public:
    static void open(MainListAccess&);
};
