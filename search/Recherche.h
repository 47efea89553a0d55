#pragma once

class QWidget;
class Recherche {
public:
    static void open(QWidget*);
};
