#pragma once
// Runtime tuning that refuses instead of clamping. It speaks
// dynamic_reconfigure's protocol (the set_parameters service, the
// parameter_descriptions and parameter_updates topics of the node's private
// namespace), so rqt_reconfigure and `rosrun dynamic_reconfigure dynparam`
// work as with dynamic_reconfigure::Server; unlike that server it never
// moves a value into the .cfg's range: it hands the values as asked to the
// node, which applies them with its start-up checks or refuses them whole.
// A refused request leaves every value as it was, says why in a warning and
// publishes the previous values back.
//
//   node_support::TuningServer<vehicle_work::VehicleTuningConfig> tuning(
//       ros::NodeHandle("~"), [&](const ProfileFile::Entries& values) { return apply(values); });
//
// apply(values) gets every tunable parameter by name (those not in the
// request at their current value) and returns "" once it has applied them,
// else why not (nothing applied). It runs in the node's spin, so a change
// lands between two ticks. The server starts from the values of the
// parameter server (write the node's effective values back first).

#include <functional>
#include <string>
#include <utility>

#include <dynamic_reconfigure/Config.h>
#include <dynamic_reconfigure/ConfigDescription.h>
#include <dynamic_reconfigure/Reconfigure.h>
#include <ros/ros.h>
#include <boost/any.hpp>

#include <node_support/param_value.h>
#include <node_support/profile_file.h>

namespace node_support
{
template <class ConfigType>
class TuningServer
{
public:
  using Apply = std::function<std::string(const ProfileFile::Entries&)>;

  TuningServer(const ros::NodeHandle& nh, Apply apply) : nh_(nh), apply_(std::move(apply))
  {
    config_ = ConfigType::__getDefault__();
    config_.__fromServer__(nh_);
    descriptions_ = nh_.advertise<dynamic_reconfigure::ConfigDescription>("parameter_descriptions", 1, true);
    updates_ = nh_.advertise<dynamic_reconfigure::Config>("parameter_updates", 1, true);
    publishDescription();
    publishValues();
    service_ = nh_.advertiseService("set_parameters", &TuningServer::onSet, this);
  }
  TuningServer(const TuningServer&) = delete;
  TuningServer& operator=(const TuningServer&) = delete;

  // The values in force, by name.
  ProfileFile::Entries values() const { return entriesOf(config_); }

private:
  bool onSet(dynamic_reconfigure::Reconfigure::Request& req, dynamic_reconfigure::Reconfigure::Response& rsp)
  {
    ConfigType asked = config_;
    asked.__fromMessage__(req.config);
    const ProfileFile::Entries before = entriesOf(config_);
    const ProfileFile::Entries after = entriesOf(asked);
    const std::string changes = changeList(before, after);
    const std::string why = changes.empty() ? "" : apply_(after);
    if (why.empty())
    {
      config_ = asked;
      config_.__toServer__(nh_);
      if (!changes.empty())
        ROS_INFO("tuning: %s", changes.c_str());
    }
    else
    {
      ROS_WARN("tuning refused (%s): %s; every value stays as it was", changes.c_str(), why.c_str());
    }
    publishValues();
    config_.__toMessage__(rsp.config);
    return true;
  }

  static ProfileFile::Entries entriesOf(const ConfigType& c)
  {
    ProfileFile::Entries out;
    for (const auto& d : ConfigType::__getParamDescriptions__())
    {
      boost::any v;
      d->getValue(c, v);
      if (d->type == "double")
        out[d->name] = XmlRpc::XmlRpcValue(boost::any_cast<double>(v));
      else if (d->type == "int")
        out[d->name] = XmlRpc::XmlRpcValue(boost::any_cast<int>(v));
      else if (d->type == "bool")
        out[d->name] = XmlRpc::XmlRpcValue(boost::any_cast<bool>(v));
      else
        out[d->name] = XmlRpc::XmlRpcValue(boost::any_cast<std::string>(v));
    }
    return out;
  }

  static std::string text(XmlRpc::XmlRpcValue v)
  {
    switch (v.getType())
    {
      case XmlRpc::XmlRpcValue::TypeDouble:
        return formatValue(static_cast<double>(v));
      case XmlRpc::XmlRpcValue::TypeInt:
        return formatValue(static_cast<int>(v));
      case XmlRpc::XmlRpcValue::TypeBoolean:
        return formatValue(static_cast<bool>(v));
      default:
        return formatValue(static_cast<std::string>(v));
    }
  }

  // "name old -> new, ..." for every value that differs.
  static std::string changeList(const ProfileFile::Entries& before, ProfileFile::Entries after)
  {
    std::string out;
    for (auto& entry : after)
    {
      XmlRpc::XmlRpcValue old = before.at(entry.first);
      if (old == entry.second)
        continue;
      out += (out.empty() ? "" : ", ") + entry.first + " " + text(old) + " -> " + text(entry.second);
    }
    return out;
  }

  void publishDescription()
  {
    dynamic_reconfigure::ConfigDescription d = ConfigType::__getDescriptionMessage__();
    ConfigType::__getMax__().__toMessage__(d.max, ConfigType::__getParamDescriptions__(),
                                           ConfigType::__getGroupDescriptions__());
    ConfigType::__getMin__().__toMessage__(d.min, ConfigType::__getParamDescriptions__(),
                                           ConfigType::__getGroupDescriptions__());
    ConfigType::__getDefault__().__toMessage__(d.dflt, ConfigType::__getParamDescriptions__(),
                                               ConfigType::__getGroupDescriptions__());
    descriptions_.publish(d);
  }

  void publishValues()
  {
    dynamic_reconfigure::Config msg;
    config_.__toMessage__(msg);
    updates_.publish(msg);
  }

  ros::NodeHandle nh_;
  Apply apply_;
  ConfigType config_;
  ros::Publisher descriptions_, updates_;
  ros::ServiceServer service_;
};
}  // namespace node_support
