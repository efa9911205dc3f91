#!/usr/bin/env bash
# Draws docs/architecture.svg from the text below with Graphviz dot: the libraries and which may
# link which (left), and the path of a received block through the threads (right).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
dot -Tsvg -o "$ROOT/docs/architecture.svg" <<'DOT'
digraph house {
    graph [rankdir=TB, fontname="Helvetica", fontsize=11, nodesep=0.3, ranksep=0.35];
    node [shape=box, style="rounded,filled", fillcolor="#f4f4f4", fontname="Helvetica",
          fontsize=10];
    edge [fontname="Helvetica", fontsize=9];

    subgraph cluster_floors {
        label="Libraries: an arrow means \"links to, may include\"";
        app [label="app\nzemrik_oscilloscope", fillcolor="#dde8f6"];
        ui [label="ui  (osc_ui)\nwindow, tabs, controllers"];
        plotting [label="plotting  (osc_plotting)\nwrapper on QCustomPlot"];
        recording [label="recording  (osc_recording)\nHDF5 recorder"];
        core [label="core  (osc_core)\nQt Core: layout, frames, client,\nworkers, export"];
        raster [label="raster  (osc_raster)\nQt Core only, checked"];
        analysis [label="analysis  (osc_analysis)\nstandard C++, FFTW"];
        qcp [label="QCustomPlot", shape=ellipse, fillcolor=white];
        app -> ui; app -> recording;
        ui -> core; ui -> plotting;
        plotting -> raster [label="private"]; plotting -> qcp [label="private"];
        recording -> core;
        core -> analysis;
    }

    subgraph cluster_path {
        label="A received block (thread in brackets)";
        socket [label="socket on 127.0.0.1 or the controller", shape=ellipse, fillcolor=white];
        client [label="ScopeClient::work\n[client worker]\nbounded backlog"];
        tick [label="Oscilloscope::timer_handler\n[GUI, every 1 ms]"];
        parse [label="AcquisitionSession::parse_new_block\n[process worker]\nPlotData frame + capture"];
        scope [label="ScopeTab::refresh_task\n[scope redraw worker → GUI]"];
        traj [label="TrajectoryTab::refresh_task\n[2-D redraw worker → GUI]"];
        canvas [label="ScopeCanvas / Canvas2D\nPlotCanvas → raster → screen"];
        export [label="Save button → session copy-out\n→ ExportWriter (staged, renamed)"];
        recorder [label="RecordingQueue → RecordingWriter\n[writer thread] → HDF5 file"];
        socket -> client -> tick;
        tick -> parse [label="queued"];
        tick -> scope [label="queued"]; tick -> traj [label="queued"];
        parse -> scope [style=dashed, label="copy-out\nunder mutex"];
        parse -> traj [style=dashed];
        scope -> canvas; traj -> canvas;
        parse -> export [style=dashed];
        client -> recorder [label="--record"];
    }
}
DOT
echo "$ROOT/docs/architecture.svg"
