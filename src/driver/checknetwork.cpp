#include "driver/checknetwork.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "core/fatal.h"
#include "core/output.h"
#include "core/suggest.h"
#include "input/input.h"
#include "input/loader.h"
#include "network/display.h"
#include "network/enewick.h"
#include "network/files.h"

namespace {

constexpr const char* kUsage = "Usage: Vornix64 --check-network NETWORKS TREES [--certificate FILE]";

// (network, tree) -> the parent kept at each reticulation, -1 where the
// certificate names none.
using Certificate = std::map<std::pair<int, int>, std::vector<int>>;

// A positive whole number, or 0.
int positive(const std::string& s) {
    if (s.empty() || s.size() > 9) return 0;
    for (char ch : s)
        if (ch < '0' || ch > '9') return 0;
    return std::stoi(s);
}

Certificate readCertificate(const std::string& text, const std::vector<Network>& nets, int trees) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) ||
        (line != kCertificateHeader && line != std::string(kCertificateHeader) + "\r"))
        inputErrorf("The certificate does not start with the line '%s'.\n", kCertificateHeader);
    Certificate cert;
    for (int number = 2; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
        if (f.size() != 4) inputErrorf("Certificate line %d: four fields are needed.\n", number);
        const int i = positive(f[0]), t = positive(f[1]), j = positive(f[3]);
        if (i == 0 || i > static_cast<int>(nets.size()))
            inputErrorf("Certificate line %d: there is no network %s.\n", number, f[0].c_str());
        if (t == 0 || t > trees)
            inputErrorf("Certificate line %d: there is no tree %s.\n", number, f[1].c_str());
        const Network& n = nets[i - 1];
        int r = -1;
        for (size_t u = 0; u < n.v.size(); ++u)
            if (n.isReticulation(static_cast<int>(u)) && "#" + n.v[u].mark == f[2]) r = static_cast<int>(u);
        if (r < 0) inputErrorf("Certificate line %d: network %d has no %s.\n", number, i, f[2].c_str());
        if (j == 0 || j > static_cast<int>(n.v[r].parents.size()))
            inputErrorf("Certificate line %d: %s has no parent %s.\n", number, f[2].c_str(), f[3].c_str());
        std::vector<int>& kept = cert[{i, t}];
        kept.resize(n.v.size(), -1);
        kept[r] = n.v[r].parents[j - 1];
    }
    return cert;
}

} // namespace

int checkNetworkMain(int argc, char** argv) {
    std::vector<std::string> files;
    std::string certPath;
    for (int a = 2; a < argc; ++a) {
        if (std::strcmp(argv[a], "--certificate") == 0 && a + 1 < argc && certPath.empty())
            certPath = argv[++a];
        else if (std::strncmp(argv[a], "--", 2) != 0)
            files.emplace_back(argv[a]);
        else if (const std::string meant = nearestName(argv[a], {"--certificate"}); !meant.empty())
            inputError(std::string(kUsage) + "; did you mean " + meant + "?");
        else
            inputError(kUsage);
    }
    if (files.size() != 2) inputError(kUsage);
    const std::vector<Network> nets = readNetworks(readWholeFile(files[0].c_str()));
    const std::vector<std::string> treeTexts = splitTrees(treeFileText(readWholeFile(files[1].c_str())));
    if (treeTexts.empty()) inputError("The tree file holds no tree.");
    std::vector<TreeClusters> trees;
    for (size_t t = 0; t < treeTexts.size(); ++t)
        trees.push_back(treeClusters(readTree(treeTexts[t], static_cast<int>(t) + 1)));
    const bool withCertificate = !certPath.empty();
    Certificate cert;
    if (withCertificate)
        cert = readCertificate(readWholeFile(certPath.c_str()), nets, static_cast<int>(trees.size()));

    int status = 0;
    for (size_t i = 0; i < nets.size(); ++i) {
        const Network& n = nets[i];
        for (size_t t = 0; t < trees.size(); ++t) {
            const int ni = static_cast<int>(i) + 1, ti = static_cast<int>(t) + 1;
            bool shown = false;
            if (!sameTaxa(n, trees[t])) {
                out::printf("Network %d does not display tree %d: their taxa differ.\n", ni, ti);
            } else if (!withCertificate) {
                shown = findDisplay(n, trees[t]).has_value();
                if (!shown) out::printf("Network %d does not display tree %d.\n", ni, ti);
            } else {
                std::vector<int> kept =
                    cert.count({ni, ti}) ? cert[{ni, ti}] : std::vector<int>(n.v.size(), -1);
                const NetVertex* missing = nullptr;
                for (size_t u = 0; u < n.v.size(); ++u)
                    if (n.isReticulation(static_cast<int>(u)) && kept[u] < 0 && missing == nullptr)
                        missing = &n.v[u];
                if (missing != nullptr) {
                    out::printf("Network %d, tree %d: the certificate keeps no parent of #%s.\n", ni, ti,
                                missing->mark.c_str());
                } else {
                    shown = displaysWith(n, trees[t], kept);
                    if (!shown)
                        out::printf(
                            "Network %d does not display tree %d with the parents the certificate keeps.\n",
                            ni, ti);
                }
            }
            if (shown)
                out::printf("Network %d displays tree %d.\n", ni, ti);
            else
                status = 1;
        }
    }
    out::flush();
    return status;
}
