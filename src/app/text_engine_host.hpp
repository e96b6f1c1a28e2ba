#pragma once

#include "frame_layout.hpp"

// Starts Qt's text engine in a program without a Qt application of its own: makes the QGuiApplication the engine
// needs and fills measure. velmora-headless loads it from a module of its own on Linux, at the first frame it fits,
// so a job that fits no frame never loads Qt Gui and its fonts. Called once. false, with measure left empty, when the
// system has no usable font.
extern "C" bool velmora_start_text_engine(velmora::layout::text_measurer* measure);

// Ends the engine's Qt application; every measurer it gave must be gone.
extern "C" void velmora_stop_text_engine();
