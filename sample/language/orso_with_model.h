// An ORSO text file (.ort) whose header carries a sample in the model language under
// data_source.sample.model, as fitting programs write their results back.
#ifndef TESSAN_SAMPLE_LANGUAGE_ORSO_WITH_MODEL_H
#define TESSAN_SAMPLE_LANGUAGE_ORSO_WITH_MODEL_H

#include <string>
#include <vector>

namespace tessan::sample {

struct OrsoColumn {
    std::string header;  // the YAML of its entry under `columns:` (one flow mapping)
    std::string name;    // its name in the last header line
    std::vector<double> values;
};

// `modelYaml` is the model as writeDescription gives it; `probe` "neutron" or "x-ray".
// Every value is written with 17 significant digits.
std::string orsoTextWithModel(const std::string& title, const std::string& probe,
                              const std::string& modelYaml, const std::vector<OrsoColumn>& columns);

// The usual columns: Qz (1/Å), R, sR (σ), sQz (σ) — the last two when given.
OrsoColumn orsoQ(std::vector<double> q);
OrsoColumn orsoR(std::vector<double> r);
OrsoColumn orsoRError(std::vector<double> sigma);
OrsoColumn orsoQResolution(std::vector<double> sigma);
OrsoColumn orsoModel(std::vector<double> r);

}  // namespace tessan::sample

#endif
