// The seven-segment readout: one or two numbers with one decimal, drawn in
// the current viewport at a scale the caller chooses.
#pragma once

namespace app {

extern int meer;         // characters in the last number drawn
extern int twd;          // 1 while the second line is drawn: it never clears
extern char buffer[10];  // the text of the number being drawn
// Every global above back to the value its definition gives.
void reset_display();

void drawA(int x, int y, int z);
void drawB(int x, int y, int z);
void drawC(int x, int y, int z);
void drawD(int x, int y, int z);
void drawE(int x, int y, int z);
void drawF(int x, int y, int z);
void drawG(int x, int y, int z);
void drawP(int x, int y, int z);

void drawdisplay(int pY, float frein, int kleur, int size);
void drawdis(float fr1, float fr2, int kleur1, int kleur2, int siz);

}  // namespace app
