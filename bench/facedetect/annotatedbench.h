#pragma once
// Face detection and landmarks on photos marked by hand (dlib's XML form),
// through the engine's SFB_DetectFaces and SFB_AnalyseFaces with the real
// face kit: recall at IoU > 0.3, false positives (on the marked photos and on
// photos without people), mean IoU of the found faces, mean landmark error
// over the eye distance (all points and the mouth's), the class each found
// face gets, and the wall time of the detection per photo (all cores). Then
// the same photos made over: on a canvas whose long side is twenty times their
// median face (a group photo's small faces) and twenty-four times, and stored
// turned by a quarter.

#include <QString>
#include <QStringList>

struct AnnotatedBenchInput {
    QStringList annotationFiles; // dlib XML, photos named relative to each file
    QStringList facelessPhotos;  // photos without any face
    int repeats = 3;             // detections timed per photo
    int shifts = 1;              // places of each photo on a small-face canvas
};

// Prints the figures; returns the exit code.
int runAnnotatedBench(const AnnotatedBenchInput &input);
