#pragma once

class QWidget;
class frmAbout {
public:
    static void open(QWidget*);
};
