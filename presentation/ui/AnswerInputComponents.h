#pragma once

// Registers the answer controls (number pad and tiles, push buttons) and the answer input
// controller with their serialised fields. Safe to call more than once.
void RegisterAnswerInputComponents();
