#pragma once
// The world's part of a frame's picture: its static meshes and the models of
// its active entities go to the render queue, each culled against the
// current camera. Called once per rendered frame by whoever shows the world
// (the in-game mode); entities whose models are hidden, or a model entry
// marked invisible, submit nothing.

class CWorld;

void SubmitWorldScene(const CWorld& world);
