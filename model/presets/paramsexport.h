#pragma once

#include <QByteArray>
#include <QString>

class Preset;
class QVEKParams;
struct VEKParams;

// The parameter text export: a correction as the settings of the correction
// engine's programming interface, for developers to paste into their code.
// Both generators work on the gated copy of each block (switches combined with
// their tool groups) and produce ASCII text with "\n" line ends.

// Interface 6.1: key=value lines from one block.
QString exportParamsApi61(const VEKParams &params);

// Interface 7 with the 8.0 additions: assignment statements from all four
// layers; memberSyntax false gives the "param." text (C++), true the
// "Vek.m_Param." text (C#).
QString exportParamsApi7(const QVEKParams &params, bool memberSyntax);

// The whole export file of a preset, as the export command stores it: the two
// 7.x texts and the 6.1 text of layer 0, each followed by an empty line, with
// CRLF line ends.
QByteArray parameterExportFileContent(const Preset &preset);
