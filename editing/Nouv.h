#pragma once

#include "app/MainListAccess.h"
class Nouv {
public:
    static void open(MainListAccess&);
};
