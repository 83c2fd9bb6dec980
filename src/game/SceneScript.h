// The scene script: builds the fixed game world at start-up — the player
// "MABU1", the enemy "DEZUV" (two models), the stick "STICK", the field
// "FIELD", the hut "KOYA" and the fence "SAKU" with its seventeen instances
// "SAKU1" … "SAKU17" — from the files under ./model/, relative to the start
// directory. An object whose model file is refused is dropped; the game runs
// on with what exists. The enemy's starting heading is drawn from the
// world's random generator.
//
// Main thread, before the frame timer starts.
#pragma once

class CModelRegistry;
struct CGameWorld;

void BuildScene(CModelRegistry& registry, CGameWorld& world);
