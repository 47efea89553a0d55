#pragma once

class QWidget;
class DataR {
public:
    static void open(QWidget*);
};
