// The Python module vornix. A single run goes through the command line's own
// path (driver/report.h): the module writes the arguments a user would type,
// runs them with the text report dropped and turns the report, the same
// object --json prints, into Python values; so the module's answers are the
// command line's. pairwise and against solve pairs with the batch mode's
// pair solver. Every search runs on a thread of its own with a stack as deep
// as the trees need and the GIL released; a run's state lives in its own
// context and in that thread's pools, so Python threads may call the module
// at the same time and nothing is serialised.
#include <pthread.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "batch/collection.h"
#include "batch/options.h"
#include "batch/solve.h"
#include "batch/table.h"
#include "core/fatal.h"
#include "driver/report.h"
#include "input/loader.h"
#include "input/treefiles.h"

namespace py = pybind11;

namespace {

// ------------------------------------------------------------ threads

// Runs fn to its end on a thread whose stack is as deep as the command
// line's (the searches recurse as deep as the trees); on this thread when no
// such thread can be had.
void onDeepStack(const std::function<void()>& fn) {
    // Lives on the caller's stack, and the new thread holds a plain pointer to it. That holds only
    // because the caller joins the thread before this frame ends.
    struct Job {
        const std::function<void()>* fn;
        std::exception_ptr error;
    } job{&fn, nullptr};
    auto body = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        try {
            (*j->fn)();
        } catch (...) {
            // An exception that left a thread's start function would end the whole process, so it
            // is stored here and thrown again on the calling thread after the join.
            j->error = std::current_exception();
        }
        return nullptr;
    };
    bool ran = false;
    // Sizes in MiB, largest first: shifting by 20 turns 256 into 268,435,456 bytes. A size that
    // the attribute call or the thread creation refuses makes way for the next smaller one.
    for (size_t mib : {4096UL, 1024UL, 256UL}) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_t th;
        const bool ok =
            pthread_attr_setstacksize(&attr, mib << 20) == 0 && pthread_create(&th, &attr, body, &job) == 0;
        // The attributes are only read while the thread is being created, so they can go before
        // the join, and they are released on the failing path too.
        pthread_attr_destroy(&attr);
        if (ok) {
            pthread_join(th, nullptr);
            ran = true;
            break;
        }
    }
    // Runs only when no size gave a thread, so fn is run exactly once whichever way the loop ends.
    if (!ran) body(&job);
    if (job.error) std::rethrow_exception(job.error);
}

// ------------------------------------------------------------ values

py::str text(const std::string& s) {
    // Labels are whatever the file held: bytes that are not UTF-8 come back
    // as surrogates, which encode back to the same bytes.
    PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
    // A null result means Python has already set its own error; error_already_set picks that one
    // up, so no message is made here.
    if (o == nullptr) throw py::error_already_set();
    // The decoder returns a new reference. Stealing it hands the ownership to the py::str;
    // borrowing would add a second count and leak the string.
    return py::reinterpret_steal<py::str>(o);
}

// Copies a report into Python values, recursing through arrays and objects. It creates Python
// objects, so the caller must hold the GIL.
py::object toPython(const Json& j) {
    switch (j.kind()) {
    case Json::Kind::Null:
        return py::none();
    case Json::Kind::Bool:
        return py::bool_(j.asBool());
    case Json::Kind::Int:
        return py::int_(j.asInt());
    case Json::Kind::Real:
        return py::float_(j.asReal());
    case Json::Kind::String:
        return text(j.asString());
    case Json::Kind::Array: {
        py::list l;
        for (const Json& item : j.items()) l.append(toPython(item));
        return l;
    }
    case Json::Kind::Object: {
        py::dict d;
        // Keys and items are parallel lists: key k belongs to item k. A Python dict keeps the
        // order of insertion, so the report's order survives. Keys pass through text() as well,
        // since they need the same decoding as values.
        for (size_t k = 0; k < j.keys().size(); ++k) d[text(j.keys()[k])] = toPython(j.items()[k]);
        return d;
    }
    }
    return py::none();
}

// ------------------------------------------------------------ errors

py::object errorType, stoppedType;

// Turns a failure line into a Python exception and needs the GIL. rfind with position 0 tests only
// the start of the line, so "Out of memory" in the middle of a message is still an Error. The
// bad_alloc becomes Python's MemoryError in pybind11. The message goes through text() so that odd
// bytes from a label or a file name cannot break the raising itself.
[[noreturn]] void raiseLine(const std::string& line) {
    if (line.rfind("Out of memory", 0) == 0) throw std::bad_alloc();
    PyErr_SetObject(errorType.ptr(), text(line).ptr());
    throw py::error_already_set();
}

// The exception's constructor takes two arguments, so the instance is built first and then set as
// the current error. Its bounds are read from the report, which must therefore hold both
// lower_bound and upper_bound.
[[noreturn]] void raiseStopped(const py::dict& report) {
    py::object e = stoppedType(py::str("Stopped at the time limit."), report);
    PyErr_SetObject(stoppedType.ptr(), e.ptr());
    throw py::error_already_set();
}

// ------------------------------------------------------------ arguments

// The trees of a single run: Newick text (a str holding '('), a file (any
// other str, or a path object), or a list of Newick texts.
struct Trees {
    bool isText = false;
    std::string value; // the text, or the path
};

// Any object with Python's path protocol counts, pathlib.Path among them. A plain str has no
// __fspath__, so callers test for str separately.
bool isPath(const py::handle& o) { return py::hasattr(o, "__fspath__"); }

// os.fspath may return bytes as well as str, and os.fsdecode brings both to str. A str passes
// through unchanged, so output options may be given as either.
std::string fsPath(const py::handle& o) {
    return py::str(py::module_::import("os").attr("fsdecode")(py::module_::import("os").attr("fspath")(o)));
}

Trees treesFrom(const py::object& o) {
    if (py::isinstance<py::str>(o)) {
        std::string s = o.cast<std::string>();
        // One parenthesis decides. A str such as "(a,b);" is text and "trees.nwk" is a path, while
        // a file whose name holds a parenthesis has to come as a path object.
        const bool newick = s.find('(') != std::string::npos;
        return {newick, std::move(s)};
    }
    if (isPath(o)) return {false, fsPath(o)};
    if (py::isinstance<py::list>(o) || py::isinstance<py::tuple>(o)) {
        std::string all;
        for (const py::handle& item : o) {
            // A list is joined into one text, so its members cannot be files: a path object in it
            // is refused here, and a str naming a file would be read as Newick.
            if (!py::isinstance<py::str>(item))
                throw py::type_error("trees: a list holds Newick texts (str)");
            // The newline keeps neighbouring trees apart: "(a,b);" and "(b,a);" become two lines
            // of one text, as a tree file would hold them.
            all += item.cast<std::string>() + "\n";
        }
        return {true, all};
    }
    throw py::type_error("trees: Newick text, a file path or a list of Newick texts");
}

// A number as the command line takes it (Python's own spelling: 60, 0.5, 1e-09).
std::string numberText(const py::object& o) {
    if (!py::isinstance<py::int_>(o) && !py::isinstance<py::float_>(o))
        throw py::type_error("a number of seconds or a support value");
    return py::str(o);
}

// The flags that single runs and pairs share, as typed.
struct Flags {
    // None means the flag is left out of the arguments altogether, so the default stays where the
    // command line keeps it and is not repeated here.
    py::object timeLimit = py::none(), collapseSupport = py::none(), root = py::none();
    py::object engine = py::none(); // single runs only: the batch mode has no --engine
    bool softPolytomies = false;

    // Adds only what was set, each option directly followed by its value. The casts raise a Python
    // error on a value of the wrong type, so this has to run while the GIL is held.
    void append(std::vector<std::string>& args) const {
        if (!timeLimit.is_none()) args.insert(args.end(), {"--time-limit", numberText(timeLimit)});
        if (!collapseSupport.is_none())
            args.insert(args.end(), {"--collapse-support", numberText(collapseSupport)});
        if (!root.is_none()) args.insert(args.end(), {"--root", root.cast<std::string>()});
        if (softPolytomies) args.emplace_back("--soft-polytomies");
        if (!engine.is_none()) args.insert(args.end(), {"--engine", engine.cast<std::string>()});
    }
};

// ------------------------------------------------------------ single runs

// The report of one run, as --json prints it; failures raise vornix.Error.
py::dict runJob(const std::string& option, const py::object& trees, const Flags& flags,
                const std::vector<std::string>& extra, const py::object& timeBound = py::none()) {
    // Must outlive the run: for Newick text, in.treeText points into this object.
    const Trees t = treesFrom(trees);
    // For text, "<trees>" only fills the place of the file name; the trees themselves travel
    // through in.treeText. The option comes without its dash, which is added here: "HN" becomes
    // "-HN".
    std::vector<std::string> args = {"vornix", "-" + option, t.isText ? "<trees>" : t.value};
    // The time bound is a positional argument, so it has to follow the trees before the first
    // flag.
    if (!timeBound.is_none()) args.push_back(py::str(timeBound));
    flags.append(args);
    args.insert(args.end(), extra.begin(), extra.end());
    args.emplace_back("--json");
    // These pointers lead into the strings of args, so args must not grow or change from here
    // until the run has ended. The closing null follows the argv convention and is not counted in
    // the size passed on.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    SingleRunInput in;
    in.treeText = t.isText ? &t.value : nullptr;
    in.catchInterrupt = false; // SIGINT is Python's
    Json json;
    {
        // Everything taken from Python was turned into C++ values above, because no Python object
        // may be touched while the GIL is released. The block ends before the report is read, and
        // leaving it, by an exception too, takes the GIL back.
        py::gil_scoped_release free;
        onDeepStack([&] { reportedRun(static_cast<int>(args.size()), argv.data(), in, json); });
    }
    // A failed run is told by an "error" entry in the report. It is raised only here, where the
    // GIL is held again.
    if (const Json* e = json.find("error")) raiseLine(e->asString());
    return toPython(json).cast<py::dict>();
}

// For calls that return a bare number. "stopped" is looked at before "value", so a run cut short
// by its limit raises with the proven bounds and never passes for an exact answer.
long long numberOf(const py::dict& report) {
    if (report["stopped"].cast<bool>()) raiseStopped(report);
    return report["value"].cast<long long>();
}

// Builds the options for output files. Those left at None add nothing; paths go through fsPath and
// so may be str or path objects.
std::vector<std::string> networkFlags(const py::object& networkOut, const py::object& draw,
                                      const py::object& certificate, bool binaryReticulations) {
    std::vector<std::string> f;
    if (!networkOut.is_none()) f.insert(f.end(), {"--network-out", fsPath(networkOut)});
    if (!draw.is_none()) f.insert(f.end(), {"--draw", fsPath(draw)});
    if (!certificate.is_none()) f.insert(f.end(), {"--certificate", fsPath(certificate)});
    if (binaryReticulations) f.emplace_back("--binary-reticulations");
    return f;
}

// max_solutions as --max-solutions; the command line judges it (and the
// job: a single forest takes no such flag).
std::vector<std::string> listFlags(const py::object& maxSolutions) {
    if (maxSolutions.is_none()) return {};
    // In Python bool is a subclass of int, so True would pass the first test and reach the command
    // line as the word "True"; the second test keeps it out.
    if (!py::isinstance<py::int_>(maxSolutions) || py::isinstance<py::bool_>(maxSolutions))
        throw py::type_error("max_solutions: a whole number");
    return {"--max-solutions", py::str(maxSolutions)};
}

// ------------------------------------------------------------ pairs

// One item of a collection: Newick text, or a file, a directory or @LIST.
struct Item {
    bool isText;
    std::string value; // the text, or what names the files
    std::string name;  // a text's name in the rows
};

// Works like treesFrom for one member of a collection, except that a path may stand for many files
// and each item keeps its own kind, so one list may mix texts and files. textName is set in every
// case but read only for texts, as files go by their paths.
Item itemFrom(const py::handle& o, const std::string& textName) {
    if (py::isinstance<py::str>(o)) {
        std::string s = o.cast<std::string>();
        const bool newick = s.find('(') != std::string::npos;
        return {newick, std::move(s), textName};
    }
    if (isPath(o)) return {false, fsPath(o), textName};
    throw py::type_error("trees: Newick text, a file, a directory or @LIST, or a list of them");
}

// Appends to out, and the order of the calls is the order of the trees, on which the row numbers i
// and j rest. One TaxonTable serves all calls, so that a label means the same taxon in each tree.
void readItem(const Item& item, TaxonTable& taxa, const TreePrep* prep, Collection& out) {
    if (item.isText) {
        readTreeFile(item.name, item.value, taxa, prep, out);
        return;
    }
    for (const std::string& file : treeFilePaths({item.value}))
        readTreeFile(file, readWholeFile(file.c_str()), taxa, prep, out);
}

// A negative number stands for "not known" in the rows and becomes None; 0 is a real value and
// stays 0. The explicit py::object gives both branches of the choice one type.
py::object intOrNone(long long v) { return v < 0 ? py::none() : py::object(py::int_(v)); }

// Makes one row's dict. An "ok" row with value "7" gives 7 for the value and for both bounds. A
// "timeout" row gives None for the value, with the lower bound read from r.value after its first
// two characters and the upper bound from r.upper. Any other status gives None for all three.
py::dict rowDict(const PairRow& r, const std::string& nameI, const std::string& nameJ) {
    py::dict d;
    d["i"] = r.i;
    // A negative j marks a pair with the reference tree, which has no number in the collection.
    d["j"] = r.j < 0 ? py::none() : py::object(py::int_(r.j));
    d["shared_taxa"] = intOrNone(r.sharedTaxa);
    const bool ok = r.status == "ok", timeout = r.status == "timeout";
    // r.value is a plain number only in an "ok" row. std::stoll throws on text that does not start
    // with one, so the status has to be tested first.
    const long long value = ok ? std::stoll(r.value) : -1;
    d["value"] = intOrNone(value);
    d["lower_bound"] = ok        ? intOrNone(value)
                       : timeout ? intOrNone(std::stoll(r.value.substr(2)))
                                 : py::none();
    d["upper_bound"] = ok ? intOrNone(value) : timeout ? intOrNone(std::stoll(r.upper)) : py::none();
    d["status"] = text(r.status);
    d["seconds"] = r.seconds;
    d["resolved_polytomies"] = intOrNone(r.resolvedPolytomies);
    d["name_i"] = text(nameI);
    d["name_j"] = text(nameJ);
    return d;
}

// Every pair (pairwise) or every tree against the reference, on jobs threads.
py::list solvePairs(const std::string& option, const py::object& reference, const py::object& trees,
                    const Flags& flags, int jobs) {
    // The batch parser checks the job and the flags, with its own messages.
    std::vector<std::string> args = {"vornix", "-" + option,
                                     reference.is_none() ? "--pairwise" : "--against"};
    if (!reference.is_none()) args.emplace_back("<reference>");
    args.emplace_back("<trees>");
    flags.append(args);
    // As in runJob, the pointers lead into args, which must stay unchanged until the options are
    // parsed.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The items are copied out of Python here, before the GIL is released for reading files. Texts
    // are named by their place in the list, files counted too: a text after two files is "text3".
    // A text passed alone is just "text".
    std::vector<Item> items;
    if (py::isinstance<py::list>(trees) || py::isinstance<py::tuple>(trees)) {
        for (const py::handle& o : trees)
            items.push_back(itemFrom(o, "text" + std::to_string(items.size() + 1)));
    } else {
        items.push_back(itemFrom(trees, "text"));
    }
    const bool against = !reference.is_none();
    // Without a reference this stays an empty item that is never read.
    const Item refItem = against ? itemFrom(reference, "reference") : Item{};

    // Declared outside the block below because the solving and the rows need them afterwards.
    BatchOptions opts;
    TaxonTable taxa;
    Collection all;
    GeneTree ref;
    std::string refName;
    std::string failure;
    {
        py::gil_scoped_release free;
        try {
            // Must come before the trees are read: readItem gets a pointer to opts.prep, which the
            // parser fills.
            opts = parseBatchOptions(static_cast<int>(args.size()), argv.data());
            // A reference given as a file is read directly, without treeFilePaths, so it has to be
            // one file and not a directory or @LIST.
            if (against)
                ref = readReferenceTree(refItem.isText ? refItem.name : refItem.value,
                                        refItem.isText ? refItem.value : readWholeFile(refItem.value.c_str()),
                                        taxa, refName);
            for (const Item& item : items) readItem(item, taxa, &opts.prep, all);
            if (opts.pairwise && all.trees.size() < 2)
                inputError("pairwise needs two or more trees; the collection holds one.");
        } catch (const Failure& f) {
            // Keeps the first line of the message. It is stored and not raised here, since making
            // the Python exception needs the GIL, which this block has given up.
            failure = f.text.substr(0, f.text.find('\n'));
        }
    }
    if (!failure.empty()) raiseLine(failure);

    const PairList pairs(static_cast<long long>(all.trees.size()), opts.pairwise);
    // Sized in full before any worker starts. Each worker writes only to the row of the pair it
    // drew, so the rows need no lock and come out in the order of the pairs, however the work was
    // shared.
    std::vector<PairRow> rows(static_cast<size_t>(pairs.size()));
    // Zero or less asks for one job per hardware thread. hardware_concurrency may return 0 when it
    // cannot tell, hence the lower limit of 1.
    if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // No more jobs than pairs: 8 jobs for 3 pairs become 3. With no pairs at all, one job is left,
    // which finds nothing to draw and ends.
    jobs = static_cast<int>(std::min<long long>(jobs, std::max<long long>(pairs.size(), 1)));
    {
        py::gil_scoped_release free;
        // The number of the next pair to hand out, shared by all workers.
        std::atomic<long long> next{0};
        std::atomic<bool> failed{false};
        auto worker = [&] {
            // One solver per worker, made on the worker's own deep stack and used for all the
            // pairs it draws, so solvers are not shared between threads.
            PairSolver solver(taxa, opts.job, opts.timeLimit, opts.prep.root == TreePrep::Root::Best,
                              opts.softPolytomies);
            // fetch_add hands each pair to exactly one worker, so a thread with quick pairs simply
            // draws more. With 3 pairs and 2 workers, the numbers 0, 1 and 2 are solved, and each
            // worker stops when it draws 3 or 4. The flag is tested first, so after a failure no
            // further pair is drawn.
            for (long long p; !failed && (p = next.fetch_add(1)) < pairs.size();) {
                PairRow& row = rows[static_cast<size_t>(p)];
                std::tie(row.i, row.j) = pairs.at(p);
                try {
                    solver.solve(all.trees[row.i], row.j < 0 ? ref : all.trees[row.j], row);
                } catch (...) {
                    // Makes the other workers stop after the pair they are on. The exception goes
                    // on through onDeepStack to the slot of this worker in errors.
                    failed = true;
                    throw;
                }
            }
        };
        std::vector<std::thread> helpers;
        // One slot per worker, slot 0 for the calling thread, so that storing an exception needs
        // no lock.
        std::vector<std::exception_ptr> errors(static_cast<size_t>(jobs));
        // Starts at 1 because the calling thread takes a share itself: 4 jobs mean 3 helpers. A
        // helper only waits for the thread that onDeepStack starts, as std::thread offers no way
        // to set a stack size.
        for (int k = 1; k < jobs; ++k)
            helpers.emplace_back([&, k] {
                try {
                    onDeepStack(worker);
                } catch (...) {
                    errors[k] = std::current_exception();
                }
            });
        // Caught here, not let through, because the helpers must be joined first: destroying a
        // std::thread that is still joinable ends the process, and the helpers use locals of this
        // function.
        try {
            onDeepStack(worker);
        } catch (...) {
            errors[0] = std::current_exception();
        }
        for (std::thread& h : helpers) h.join();
        // When several workers failed, the one with the lowest number is reported and the rest are
        // dropped. The GIL is taken back as the exception leaves the block, before pybind11
        // translates it.
        for (const std::exception_ptr& e : errors)
            if (e) std::rethrow_exception(e);
    }
    py::list out;
    for (const PairRow& r : rows) out.append(rowDict(r, all.names[r.i], r.j < 0 ? refName : all.names[r.j]));
    return out;
}

// Gathers the keyword arguments of the module's functions. The engine comes last with a default of
// None, so the pair functions leave it out and no --engine reaches the batch parser.
Flags flagsOf(const py::object& timeLimit, bool soft, const py::object& collapse, const py::object& root,
              const py::object& engine = py::none()) {
    Flags f;
    f.engine = engine;
    f.timeLimit = timeLimit;
    f.softPolytomies = soft;
    f.collapseSupport = collapse;
    f.root = root;
    return f;
}

// Written in Python because TimeLimitReached has a constructor and attributes of its own. Error
// derives from ValueError, so callers that catch ValueError catch it too.
const char* kExceptions = R"(
class Error(ValueError):
    """A run that failed: the message is the line Vornix64 prints."""


class TimeLimitReached(Exception):
    """A number was asked for and the time limit came first. report is the
    run's report (as --json prints it), lower_bound and upper_bound what was
    proven: the number lies between them."""

    def __init__(self, message, report):
        super().__init__(message)
        self.report = report
        self.lower_bound = report["lower_bound"]
        self.upper_bound = report["upper_bound"]
)";

} // namespace

PYBIND11_MODULE(vornix, m) {
    m.doc() = "Exact rSPR distances, agreement forests, hybridization numbers and networks of rooted "
              "trees (Vornix64). Trees are Newick text, a tree file's path or a list of Newick texts.";
    m.attr("__version__") = VORNIX_VERSION;
    py::dict scope;
    // Set before the classes are defined: Python takes a class's __module__ from this name, so
    // they show as vornix.Error and vornix.TimeLimitReached.
    scope["__name__"] = "vornix";
    py::exec(kExceptions, scope);
    // raiseLine and raiseStopped use these two objects, so they must be set before any function of
    // the module can run.
    errorType = scope["Error"];
    stoppedType = scope["TimeLimitReached"];
    m.attr("Error") = errorType;
    m.attr("TimeLimitReached") = stoppedType;

    // Makes a keyword argument that defaults to None, which the code above reads as "not given".
    const auto common = [](const char* name, py::object none = py::none()) { return py::arg(name) = none; };
    m.def(
        "run",
        [](const std::string& option, const py::object& trees, const py::object& timeBound,
           const py::object& timeLimit, bool soft, const py::object& collapse, const py::object& root,
           const py::object& networkOut, const py::object& draw, const py::object& certificate, bool binary,
           const py::object& engine) {
            std::string o = option;
            // Both "HN" and "-HN" are accepted: one leading dash is dropped, and runJob puts it
            // back.
            if (!o.empty() && o[0] == '-') o.erase(0, 1);
            return runJob(o, trees, flagsOf(timeLimit, soft, collapse, root, engine),
                          networkFlags(networkOut, draw, certificate, binary), timeBound);
        },
        py::arg("option"), py::arg("trees"), py::kw_only(), common("time_bound"), common("time_limit"),
        py::arg("soft_polytomies") = false, common("collapse_support"), common("root"), common("network_out"),
        common("draw"), common("certificate"), py::arg("binary_reticulations") = false, common("engine"),
        "Any job (\"HN\", \"MAAF\", ..., \"LB\"): the report as --json prints it, as a dict.");
    m.def(
        "rspr_distance",
        [](const py::object& trees, const py::object& timeLimit, bool soft, const py::object& collapse,
           const py::object& root, const py::object& engine) {
            return numberOf(runJob("rSPRDist", trees, flagsOf(timeLimit, soft, collapse, root, engine), {}));
        },
        py::arg("trees"), py::kw_only(), common("time_limit"), py::arg("soft_polytomies") = false,
        common("collapse_support"), common("root"), common("engine"),
        "The rSPR distance of two trees (three or more: the size of an MAF). Raises TimeLimitReached "
        "when time_limit seconds pass first.");
    m.def(
        "hybridization_number",
        [](const py::object& trees, const py::object& timeLimit, bool soft, const py::object& collapse,
           const py::object& root, const py::object& engine) {
            return numberOf(runJob("HN", trees, flagsOf(timeLimit, soft, collapse, root, engine), {}));
        },
        py::arg("trees"), py::kw_only(), common("time_limit"), py::arg("soft_polytomies") = false,
        common("collapse_support"), common("root"), common("engine"),
        "The hybridization number (three or more trees: the size of an MAAF). Raises TimeLimitReached "
        "when time_limit seconds pass first.");
    m.def(
        "maf",
        [](const py::object& trees, bool all, const py::object& timeLimit, bool soft,
           const py::object& collapse, const py::object& root, const py::object& engine,
           const py::object& maxSolutions) {
            // The plural option asks for every forest. max_solutions is passed on whatever "all"
            // says, so the command line decides whether the two go together.
            return runJob(all ? "MAFs" : "MAF", trees, flagsOf(timeLimit, soft, collapse, root, engine),
                          listFlags(maxSolutions));
        },
        py::arg("trees"), py::kw_only(), py::arg("all") = false, common("time_limit"),
        py::arg("soft_polytomies") = false, common("collapse_support"), common("root"), common("engine"),
        common("max_solutions"),
        "One maximum agreement forest (all=True: every one, or the first max_solutions): the report of "
        "-MAF (-MAFs), with 'value' and 'forests'.");
    m.def(
        "maaf",
        [](const py::object& trees, bool all, const py::object& timeLimit, bool soft,
           const py::object& collapse, const py::object& root, const py::object& networkOut,
           const py::object& draw, const py::object& certificate, bool binary, const py::object& engine,
           const py::object& maxSolutions) {
            std::vector<std::string> extra = networkFlags(networkOut, draw, certificate, binary);
            // A single argument list carries both groups of flags; their order does not matter to
            // runJob, which places them after the shared ones.
            for (std::string& f : listFlags(maxSolutions)) extra.push_back(std::move(f));
            return runJob(all ? "MAAFs" : "MAAF", trees, flagsOf(timeLimit, soft, collapse, root, engine),
                          extra);
        },
        py::arg("trees"), py::kw_only(), py::arg("all") = false, common("time_limit"),
        py::arg("soft_polytomies") = false, common("collapse_support"), common("root"), common("network_out"),
        common("draw"), common("certificate"), py::arg("binary_reticulations") = false, common("engine"),
        common("max_solutions"),
        "One maximum acyclic agreement forest (all=True: every one, or the first max_solutions) with its "
        "network: the report of "
        "-MAAF (-MAAFs), with 'value', 'forests' and 'networks' (extended Newick).");
    m.def(
        "lower_bounds",
        [](const py::object& trees, const py::object& timeBound, const py::object& collapse,
           const py::object& root, const py::object& engine) {
            // This job takes time_bound, which travels as the positional argument, so the time
            // limit and soft polytomies are fixed at "not given" here.
            return runJob("LB", trees, flagsOf(py::none(), false, collapse, root, engine), {}, timeBound);
        },
        py::arg("trees"), py::kw_only(), common("time_bound"), common("collapse_support"), common("root"),
        common("engine"),
        "The lower bounds of -LB: the report, its chain in 'lower_bounds'. time_bound: whole seconds for "
        "each call of the integer program (0 or less: none).");
    m.def(
        "pairwise",
        [](const py::object& trees, const std::string& option, const py::object& timeLimit, bool soft,
           const py::object& collapse, const py::object& root, int jobs) {
            return solvePairs(option, py::none(), trees, flagsOf(timeLimit, soft, collapse, root), jobs);
        },
        py::arg("trees"), py::kw_only(), py::arg("option") = "rSPRDist", common("time_limit"),
        py::arg("soft_polytomies") = false, common("collapse_support"), common("root"), py::arg("jobs") = 1,
        "Every pair of the trees, restricted to the taxa both hold: the rows of --pairwise, as dicts.");
    m.def(
        "against",
        [](const py::object& reference, const py::object& trees, const std::string& option,
           const py::object& timeLimit, bool soft, const py::object& collapse, const py::object& root,
           int jobs) {
            // solvePairs takes a reference of None to mean every pair of the collection. Without
            // this test, a forgotten reference would quietly run the pairwise job instead.
            if (reference.is_none()) throw py::type_error("against: a reference tree");
            return solvePairs(option, reference, trees, flagsOf(timeLimit, soft, collapse, root), jobs);
        },
        py::arg("reference"), py::arg("trees"), py::kw_only(), py::arg("option") = "rSPRDist",
        common("time_limit"), py::arg("soft_polytomies") = false, common("collapse_support"), common("root"),
        py::arg("jobs") = 1, "Every tree against the reference tree: the rows of --against, as dicts.");
}
