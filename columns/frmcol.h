#pragma once

#include "app/MainListAccess.h"
class frmcol {
public:
    static void open(MainListAccess&);
};
